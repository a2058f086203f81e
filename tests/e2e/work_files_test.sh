#!/usr/bin/env bash
# The work files keep their DOS names, but their bytes lie in a directory of the run's own under
# TMPDIR (on DOS they lay in the root of C:): a tree the user may not write is searched, two
# searches with one C: never meet, no pattern finds a work file, and nothing is left after any end
# (N, Q, ESC, an error, Ctrl+C, SIGTERM, SIGHUP). SIFTER_WORK_FILES=drive keeps them in C:.
source "$(dirname "$0")/lib.sh"

c="$E2E_WORK/c"
tmp="$E2E_WORK/tmp"
mkdir -p "$tmp"
for d in $(seq 1 30); do
    mkdir -p "$c/D$d"
    printf 'the gpl, part %s\r\n' "$d" >"$c/D$d/TEXT.TXT"
done
printf 'no match here\r\n' >"$c/TOP.TXT"

fail() { e2e_fail_run "$@"; }

# run [VAR=VALUE...] TAIL: sifter in C: with plain output, TMPDIR set; out, err, rc.
run() {
    rc=0
    local errors="$E2E_WORK/err.$BASHPID"
    out=$(cd "$c" && env -i PATH=/usr/bin:/bin LANG=C.UTF-8 TMPDIR="$tmp" "${@:1:$#-1}" $as \
        "$SIFTER_BIN_DIR/sifter" "${@: -1}" 2>"$errors" </dev/null) || rc=$?
    err=$(cat "$errors")
    rm -f "$errors"
}

nothing_left() {
    if compgen -G "$c/DRCT*" >/dev/null; then fail "$1: work files in C:: $(ls "$c")"; fi
    [[ -z "$(ls -A "$tmp")" ]] || fail "$1: left in TMPDIR: $(ls -R "$tmp")"
}

# Both producers of the recursive list: the companion lister on Z: and the built-in walk.
as=""
for lister in 'Z:\' 'C:\'; do
    # The work files are never among the files searched (on DOS C:\DRCT$$$2.DAT was).
    run SIFTER_PATH="$lister" 'C:\*.* "DRCT" -r'
    [[ $rc -eq 1 && "$out" != *"FILE: C:\\DRCT"* ]] || fail "PATH $lister: a work file searched"
    nothing_left "PATH $lister"
    run SIFTER_PATH="$lister" 'C:\*.* "gpl" -r'
    [[ $rc -eq 0 && "$out" == *"the gpl, part 30"* ]] || fail "PATH $lister: status $rc"
    nothing_left "PATH $lister"
done

# As DOS had it, on request: the list in the root of C: while it is read, and gone at the end.
run SIFTER_WORK_FILES=drive 'C:\*.* "gpl" -r'
[[ $rc -eq 0 && "$out" == *"FILE: C:\\DRCT\$\$\$2.DAT"* ]] || fail "drive: the list not in C:"
nothing_left "drive"
run SIFTER_WORK_FILES=elsewhere 'C:\*.* "gpl" -r'
[[ $rc -eq 2 && -z "$out" && "$err" == "sifter: SIFTER_WORK_FILES=elsewhere is no setting"* &&
    $(wc -l <<<"$err") -eq 1 ]] || fail "a bad setting: status $rc"

# Two searches at once with one C: each get their own list, and the copy file of a search alone.
run SIFTER_DRIVE_D="$E2E_WORK" 'C:\*.* "gpl" -r //D:\ALONE.TXT'
[[ $rc -eq 0 && -s "$E2E_WORK/ALONE.TXT" ]] || fail "alone: status $rc"
for round in 1 2 3; do
    rm -f "$E2E_WORK/ONE.TXT" "$E2E_WORK/TWO.TXT"
    (run SIFTER_DRIVE_D="$E2E_WORK" 'C:\*.* "gpl" -r //D:\ONE.TXT'; echo "$rc" >"$E2E_WORK/rc1") &
    (run SIFTER_DRIVE_D="$E2E_WORK" 'C:\*.* "gpl" -r //D:\TWO.TXT'; echo "$rc" >"$E2E_WORK/rc2") &
    wait
    [[ "$(cat "$E2E_WORK/rc1") $(cat "$E2E_WORK/rc2")" == "0 0" ]] ||
        fail "at once, round $round: statuses $(cat "$E2E_WORK/rc1") $(cat "$E2E_WORK/rc2")"
    cmp -s "$E2E_WORK/ALONE.TXT" "$E2E_WORK/ONE.TXT" && cmp -s "$E2E_WORK/ALONE.TXT" "$E2E_WORK/TWO.TXT" ||
        fail "at once, round $round: a copy file differs from the search alone"
    nothing_left "at once"
done

# An error: the trap ends the program (on DOS its silent end left the list behind).
run 'C:\*.* "gpl" -r / /C:\OUT.TXT'
[[ $rc -eq 2 ]] || fail "an error: status $rc"
nothing_left "an error"
run 'C:\*.* "gpl" -r /C:\NODIR\OUT.TXT'
[[ $rc -eq 2 && "$out" == *"PATH NOT FOUND - PLEASE CHECK"* ]] || fail "path not found: status $rc"
nothing_left "path not found"

# In a terminal, at a pause: ESC, Ctrl+C, SIGTERM, SIGHUP and the other signals that end a program;
# sifterp's N, Q, Ctrl+C, SIGTERM, SIGHUP, SIGUSR1 and SIGALRM at "Search another? (Y/N)".
e2e_start "$c" "export TMPDIR=$tmp"
sifter_at_pause() {
    e2e_keys -l "clear; bash -c 'echo \$\$ >$E2E_WORK/pid; exec $SIFTER_BIN_DIR/sifter \"C:\\*.* \\\"gpl\\\" -r -p\"'; echo \"r\"\"c=\$?\""
    e2e_keys Enter
    e2e_wait_for "Press any key to continue" 20
    compgen -G "$tmp/sifter-*/DRCT\$\$\$2.DAT" >/dev/null || e2e_fail "no private list at the pause"
}
sifterp_at_prompt() {
    e2e_keys -l "clear; bash -c 'echo \$\$ >$E2E_WORK/pid; exec $SIFTER_BIN_DIR/sifterp'; echo \"r\"\"c=\$?\""
    e2e_keys Enter
    e2e_wait_for "ENTER TEXT TO SEARCH FOR:"
    for entry in gpl n 'C:\*.* /r'; do
        e2e_keys -l -- "$entry"
        e2e_keys Enter
    done
    e2e_wait_for "FINISHED - PROCEED" 20
    e2e_keys -l n
    e2e_keys Enter
    e2e_wait_for "Search another? (Y/N)" 20
}
ended() {
    e2e_wait_for "rc=$2" 10
    if compgen -G "$c/DRCT*" >/dev/null; then e2e_fail "$1: work files in C:"; fi
    [[ -z "$(ls -A "$tmp")" ]] || e2e_fail "$1: left in TMPDIR: $(ls -R "$tmp")"
    e2e_keys -l clear
    e2e_keys Enter
}
sifter_at_pause; e2e_keys Escape; ended "sifter, ESC" 0
sifter_at_pause; e2e_keys C-c; ended "sifter, Ctrl+C" 130
sifter_at_pause; kill -TERM "$(cat "$E2E_WORK/pid")"; ended "sifter, SIGTERM" 143
sifter_at_pause; kill -HUP "$(cat "$E2E_WORK/pid")"; ended "sifter, SIGHUP" 129
# Every other signal whose own action ends a program ends it as SIGTERM does.
for signal in USR1 USR2 ALRM VTALRM PROF XCPU PWR RTMIN RTMAX; do
    sifter_at_pause
    kill "-$signal" "$(cat "$E2E_WORK/pid")"
    ended "sifter, SIG$signal" $((128 + $(kill -l "$signal")))
done
sifterp_at_prompt; e2e_keys n; ended "sifterp, N" 0
# Y keeps the list for the next search of the run; Q on the form removes it.
sifterp_at_prompt; e2e_keys y
e2e_wait_for "ENTER TEXT TO SEARCH FOR:"
compgen -G "$tmp/sifter-*/DRCT\$\$\$2.DAT" >/dev/null || e2e_fail "sifterp, Y: the list is gone"
e2e_keys q; e2e_keys Enter; ended "sifterp, Q" 0
sifterp_at_prompt; e2e_keys C-c; ended "sifterp, Ctrl+C" 130
sifterp_at_prompt; kill -TERM "$(cat "$E2E_WORK/pid")"; ended "sifterp, SIGTERM" 143
sifterp_at_prompt; kill -HUP "$(cat "$E2E_WORK/pid")"; ended "sifterp, SIGHUP" 129
sifterp_at_prompt; kill -USR1 "$(cat "$E2E_WORK/pid")"; ended "sifterp, SIGUSR1" 138
sifterp_at_prompt; kill -ALRM "$(cat "$E2E_WORK/pid")"; ended "sifterp, SIGALRM" 142
e2e_leave_shell

# A tree the user may not write: the test's own user when it is not root, else nobody.
if ! e2e_kept_out; then
    echo "SKIP: read-only tree: running as root, and no other user can run $SIFTER_BIN_DIR/sifter"
    e2e_pass
    exit 0
elif [[ -n "$as" ]]; then
    chmod 1777 "$tmp"
else
    # Only the root of C: (where DOS kept the work files): a read-only directory is never entered.
    chmod a-w "$c"
    trap 'chmod u+w "$c"; e2e_cleanup' EXIT
fi
for lister in 'Z:\' 'C:\'; do
    run SIFTER_PATH="$lister" 'C:\*.* "gpl" -r'
    [[ $rc -eq 0 && -z "$err" && "$out" == *"the gpl, part 30"* ]] ||
        fail "read-only, PATH $lister: status $rc"
    nothing_left "read-only, PATH $lister"
done
e2e_pass
