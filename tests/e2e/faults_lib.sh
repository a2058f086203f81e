# Shared by the fault tests (faults_test.sh, faults_changes_test.sh, terminal_faults_test.sh):
# rows of faults, each with its expected message and end, reported one line each; a row marked
# known documents a fault of the programs without failing the test.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

sifter="$SIFTER_BIN_DIR/sifter"
sifterp="$SIFTER_BIN_DIR/sifterp"
passed=0
failed=0
known=0
# Seconds any single run may take: enough for a sanitizer build on two busy cores, short enough
# to catch a hang.
limit=$((60 * ${E2E_TIME_SCALE:-1}))

# A row is marked as known to fail with `known "reason"` just before it: its failure is reported
# but does not fail the test; a pass says so, for the mark to be dropped once the fault is mended.
known_reason=""
known() { known_reason="$1"; }

row_result() {  # NAME OK(0/1) DETAIL
    local name="$1" ok="$2" detail="$3"
    if [ "$ok" -eq 0 ]; then
        if [ -n "$known_reason" ]; then
            echo "PASS  $name (marked known, passed this time: $known_reason)"
        else
            echo "PASS  $name"
        fi
        passed=$((passed + 1))
    elif [ -n "$known_reason" ]; then
        echo "KNOWN $name: $detail [$known_reason]"
        known=$((known + 1))
    else
        echo "FAIL  $name: $detail"
        failed=$((failed + 1))
    fi
    known_reason=""
}

# terminal DIR COMMAND: a fresh terminal (the previous one closed) running COMMAND; tried again
# when the new tmux server meets the old one still going away.
terminal() {
    local attempt
    for attempt in 1 2 3; do
        tmux -L "$E2E_SOCKET" kill-server 2>/dev/null || true
        sleep 0.5
        e2e_start "$@" 2>/dev/null || true
        if tmux -L "$E2E_SOCKET" has-session -t "$E2E_SESSION" 2>/dev/null; then return 0; fi
    done
    return 1
}

# fresh: a new empty directory for C:, in $c.
fresh() {
    c="$(mktemp -d "$E2E_WORK/c.XXXXXX")"
}

# The TMPDIR of every run, emptied before it: a run keeps its work files in a private directory
# there (XDG_RUNTIME_DIR, which would come first, is left out), and must leave nothing behind.
# A run in a terminal (whose environment holds nothing else) puts $private_env before its command.
work_tmp="$E2E_WORK/tmp"
private_env="TMPDIR='$work_tmp'"
empty_tmp() {
    rm -rf "$work_tmp"
    mkdir -p "$work_tmp"
}

# run DIR ENV... -- PROGRAM ARGS...: one run without a terminal, C: being DIR and the current
# directory, keys from /dev/null; sets $screen (standard output), $out (screen text, then
# standard error), $err (standard error alone) and $status (124: it hung).
run() {
    local dir="$1"; shift
    local env=()
    while [ "$1" != "--" ]; do env+=("$1"); shift; done
    shift
    status=0
    empty_tmp
    screen="$(cd "$dir" && env -u XDG_RUNTIME_DIR TMPDIR="$work_tmp" SIFTER_DRIVE_C="$dir" "${env[@]}" \
        timeout -k 5 "$limit" "$@" </dev/null 2>"$E2E_WORK/stderr")" || status=$?
    err="$(cat "$E2E_WORK/stderr")"
    out="$screen$err"
}

# check NAME STATUS CHECKS...: each check is +TEXT (the screen shows it), -TEXT (it does not),
# file:PATH:+TEXT / file:PATH:-TEXT / file:PATH:count=N:TEXT (lines of PATH holding TEXT),
# gone:PATH (PATH does not exist), stderr:TEXT (standard error is that one line; stderr: for
# none), screen:TEXT (standard output of a run without a terminal is TEXT; screen: for none),
# prefix:PATH:WHOLE (the file PATH is the start of the file WHOLE, or all of it), same:PATH:FILE
# (PATH holds the bytes of FILE) or nothing-left:DIR (no work file in DIR, the root of C:, and
# nothing in the run's TMPDIR).
check() {
    local name="$1" want="$2"; shift 2
    local problem=""
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
        problem="did not end within ${limit}s"
    elif [ "$status" -ne "$want" ]; then
        problem="exit status $status, wanted $want"
    fi
    local item text path count got
    for item in "$@"; do
        [ -n "$problem" ] && break
        case "$item" in
            +*) grep -qaF -- "${item:1}" <<<"$out" || problem="screen lacks '${item:1}'" ;;
            -*) ! grep -qaF -- "${item:1}" <<<"$out" || problem="screen shows '${item:1}'" ;;
            file:*)
                item="${item#file:}"; path="${item%%:*}"; text="${item#*:}"
                case "$text" in
                    count=*)
                        count="${text#count=}"; count="${count%%:*}"; text="${text#count=*:}"
                        got="$(grep -caF -- "$text" "$path" 2>/dev/null || true)"
                        [ "${got:-0}" -eq "$count" ] ||
                            problem="$path has $got lines with '$text', wanted $count" ;;
                    +*) grep -qaF -- "${text:1}" "$path" 2>/dev/null ||
                            problem="$path lacks '${text:1}'" ;;
                    -*) ! grep -qaF -- "${text:1}" "$path" 2>/dev/null ||
                            problem="$path holds '${text:1}'" ;;
                esac ;;
            gone:*) [ ! -e "${item#gone:}" ] || problem="${item#gone:} is still there" ;;
            stderr:*) [ "$err" = "${item#stderr:}" ] || problem="standard error is '$err'" ;;
            screen:*) [ "$screen" = "${item#screen:}" ] || problem="standard output is '$screen'" ;;
            same:*)
                item="${item#same:}"; path="${item%%:*}"; text="${item#*:}"
                cmp -s "$path" "$text" ||
                    problem="$path is not as expected: $(cat -v "$path" 2>&1 | head -c 400 | tr '\n' '|')" ;;
            nothing-left:*)
                path="${item#nothing-left:}"
                if compgen -G "$path/DRCT*" >/dev/null; then
                    problem="work files left in C:: $(ls "$path")"
                elif [ -n "$(ls -A "$work_tmp")" ]; then
                    problem="left in TMPDIR: $(ls -R "$work_tmp" | tr '\n' ' ')"
                fi ;;
            prefix:*)
                item="${item#prefix:}"; path="${item%%:*}"; text="${item#*:}"
                if [ ! -f "$path" ]; then
                    problem="there is no $path"
                elif ! cmp -s -n "$(stat -c %s "$path")" "$path" "$text"; then
                    problem="$path is not the start of $text"
                fi ;;
        esac
    done
    if [ -n "$problem" ]; then
        row_result "$name" 1 "$problem; screen: $(tail -c 400 <<<"$out" | tr '\n' '|')"
    else
        row_result "$name" 0 ""
    fi
}

# faults_done: closes the last terminal (its shell writes its history on the way out, so give it
# a moment) and ends with the summary; fails when a row failed.
faults_done() {
    tmux -L "$E2E_SOCKET" kill-server 2>/dev/null || true
    sleep 0.5
    echo "$passed passed, $failed failed, $known known faults"
    [ "$failed" -eq 0 ]
}
