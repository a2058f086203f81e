#!/usr/bin/env bash
# Every end with status 2 leaves one line on standard error (two for a place without a drive)
# saying what failed, with the DOS name, the host path and the reason; the DOS message on standard
# output stays as it was. In a terminal the line comes after the screen has been given back.
# And "/" in a DOS path divides nothing: it never reaches a file the user did not name.
source "$(dirname "$0")/lib.sh"

c="$E2E_WORK/c"
mkdir -p "$c/DOCS"
printf 'the quarter report\r\n' >"$c/DOCS/REPORT.TXT"
printf 'hello there\r\n' >"$c/file.txt"
printf 'C:\\DOCS\\REPORT.TXT /r\r\nC:\\DOCS\\REPORT.TXT\r\n' >"$c/LIST.DAT"
printf 'top secret\r\n' >"$c/SECRET.TXT"
chmod 000 "$c/SECRET.TXT"

fail() { e2e_fail_run "$@"; }

# run ARGS...: sifter in C: with plain output; out, err, rc.
run() {
    rc=0
    out=$(cd "$c" && env -i PATH=/usr/bin:/bin LANG=C.UTF-8 $as "$SIFTER_BIN_DIR/sifter" "$@" \
        2>"$E2E_WORK/err" </dev/null) || rc=$?
    err=$(cat "$E2E_WORK/err")
}

nodrive="sifter: places are written C:\\DIR\\FILE.TXT; C: is the current directory unless SIFTER_DRIVE_C says otherwise (now $c)"
slash='sifter: "\" separates directories; "/" starts the copy file in the command tail'

blank='sifter: a blank ends the place: it is C:\My, not C:\My Docs\a.txt; a search file holds names with blanks, one per line (-C:\LIST.DAT)'

# tail | status | the DOS message (first line of standard output) | standard error
cases=(
    "needle file.txt|2|YOU MUST HAVE A COMPLETE FILE (PATH) NAME: C:\\..|sifter: needle is not a DOS place: it names no drive
$nodrive"
    "C:\\NONE.TXT \"a\"|2|C:\\NONE.TXT DOES NOT EXIST OR IS NOT A FILE|sifter: C:\\NONE.TXT ($c/NONE.TXT) does not exist or is not a file"
    "C:\\NODIR\\X.TXT \"a\"|2|PATH NOT FOUND - PLEASE CHECK|sifter: cannot search C:\\NODIR\\X.TXT ($c/NODIR/X.TXT): No such file or directory"
    "C:\\DOCS\\REPORT.TXT \"quarter\" /C:\\DOCS|2||sifter: cannot write C:\\DOCS ($c/DOCS): Is a directory"
    # The copy file's slash is no separator: file.txt is neither searched nor written.
    "C:/file.txt \"hello\"|2|C:/FILE.TXT DOES NOT EXIST OR IS NOT A FILE|sifter: C:/file.txt does not exist or is not a file
$slash"
    "C:\\DOCS/REPORT.TXT \"quarter\"|2|C:\\DOCS/REPORT.TXT DOES NOT EXIST OR IS NOT A FILE|sifter: C:\\DOCS/REPORT.TXT does not exist or is not a file
$slash"
    # A blank ends the place: say so when what follows it looks like the rest of a name.
    "C:\\My Docs\\a.txt \"hello\"|2|C:\\MY DOES NOT EXIST OR IS NOT A FILE|sifter: C:\\My ($c/My) does not exist or is not a file
$blank"
    "-C:\\My Lists\\a.dat \"hello\"|2|C:\\MY DOES NOT EXIST OR IS NOT A FILE - PLEASE CHECK|sifter: search file C:\\My ($c/My) does not exist or is not a file
sifter: a blank ends the place: it is -C:\\My, not -C:\\My Lists\\a.dat; a search file holds names with blanks, one per line (-C:\\LIST.DAT)"
    # In a search file a " /r" is part of the name: a missing entry, then the next one.
    "-C:\\LIST.DAT \"quarter\"|0|$(printf '\u2500%.0s' {1..50})|"
)
for entry in "${cases[@]}"; do
    tail=${entry%%|*} rest=${entry#*|}
    status=${rest%%|*} rest=${rest#*|}
    first=${rest%%|*} expected=${rest#*|}
    as=""
    run "$tail"
    [[ $rc -eq $status ]] || fail "$tail: exit status $rc"
    [[ "$(head -n 1 <<<"$out")" == "$first" ]] || fail "$tail: the DOS message"
    [[ "$err" == "$expected" ]] || fail "$tail: standard error, expected: $expected"
done
run "-C:\\LIST.DAT \"quarter\""
[[ "$out" == *"C:\\DOCS\\REPORT.TXT /R DOES NOT EXIST OR IS NOT A FILE"* ]] || fail "missing entry"
[[ "$out" == *"FILE: C:\\DOCS\\REPORT.TXT"* ]] || fail "the next entry not searched"
[[ "$(cat "$c/file.txt")" == $'hello there\r' ]] || fail "file.txt was written"
[[ ! -e "$c/REPORT.TXT" && ! -e "$c/report.txt" ]] || fail "a stray copy file was made"

# A PATH entry that names no directory ends a recursive search; the line after the failure names
# the entry as SIFTER_PATH has it.
as='env SIFTER_PATH=C:\NOPE;Z:\'
run 'C:\DOCS\*.TXT "quarter" -r'
[[ $rc -eq 2 && "$out" == *"PATH NOT FOUND - PLEASE CHECK"* ]] || fail "PATH entry: status $rc"
[[ "$err" == "sifter: cannot search C:\\NOPE\\LSX\$.COM ($c/NOPE/LSX\$.COM): No such file or directory
sifter: the DOS PATH (SIFTER_PATH=C:\\NOPE;Z:\\) names C:\\NOPE, where LSX\$.COM cannot be looked for: mend or drop that entry" ]] ||
    fail "PATH entry: standard error"

# Access denied needs a user the file keeps out: the test's own when it is not root, else nobody.
if ! e2e_kept_out; then
    echo "SKIP: access denied: running as root, and no other user can run $SIFTER_BIN_DIR/sifter"
    e2e_pass
    exit 0
fi
run 'C:\SECRET.TXT "secret"'
[[ $rc -eq 2 && -z "$out" ]] || fail "access denied: status $rc, a message on standard output"
[[ "$err" == "sifter: cannot read C:\\SECRET.TXT ($c/SECRET.TXT): Permission denied (passed over)" ]] ||
    fail "access denied: standard error"

# A recursive list that could not be made says why: here the root of C: (SIFTER_WORK_FILES=drive)
# may not be written.
[[ -n "$as" ]] || chmod a-w "$c"
as_before=$as
as="env SIFTER_WORK_FILES=drive $as"
run 'C:\DOCS\*.TXT "quarter" -r'
as=$as_before
[[ -n "$as" ]] || chmod u+w "$c"
[[ $rc -eq 2 && "$out" == *"File creation error"* ]] || fail "list not made: status $rc"
[[ "$err" == "sifter: the recursive list C:\\DRCT\$\$\$2.DAT ($c/DRCT\$\$\$2.DAT) was not made: the shell showed \"File creation error\": C:\\DRCT\$\$\$2.DAT ($c/DRCT\$\$\$2.DAT) could not be made: Permission denied" ]] ||
    fail "list not made: standard error"

# A file or directory that may not be read is passed over, and the search goes on (on DOS the
# first one ended it): one line each on standard error, status 2 though something was found.
printf 'C:\\SECRET.TXT\r\nC:\\DOCS\\REPORT.TXT\r\n' >"$c/SECRETS.DAT"
run '-C:\SECRETS.DAT "e"'
[[ $rc -eq 2 ]] || fail "passed over: status $rc"
[[ "$out" == *"FILE: C:\\DOCS\\REPORT.TXT"*"--  the quarter report"* ]] || fail "passed over: the next entry"
[[ "$out" != *"FILE: C:\\SECRET.TXT"* ]] || fail "passed over: a header for the file not read"
[[ "$err" == "sifter: cannot read C:\\SECRET.TXT ($c/SECRET.TXT): Permission denied (passed over)" ]] ||
    fail "passed over: standard error"
mkdir -p "$c/DOCS/LOCKED" "$c/DOCS/LATER"
printf 'a quarter, locked\r\n' >"$c/DOCS/LOCKED/IN.TXT"
printf 'a later quarter\r\n' >"$c/DOCS/LATER/Z.TXT"
# Owner may write it (or it would be read-only, which no walk enters), not read it.
chmod 300 "$c/DOCS/LOCKED"
for lister in 'Z:\' 'C:\'; do
    rc=0
    out=$(cd "$c" && env -i PATH=/usr/bin:/bin LANG=C.UTF-8 SIFTER_PATH="$lister" $as \
        "$SIFTER_BIN_DIR/sifter" 'C:\DOCS\*.TXT "quarter" -r' 2>"$E2E_WORK/err" </dev/null) || rc=$?
    err=$(cat "$E2E_WORK/err")
    [[ $rc -eq 2 ]] || fail "tree, PATH $lister: status $rc"
    [[ "$out" == *"--  a later quarter"* && "$out" == *"--  the quarter report"* ]] ||
        fail "tree, PATH $lister: the rest of the tree"
    [[ "$err" == "sifter: cannot search C:\\DOCS\\LOCKED\\*.TXT ($c/DOCS/LOCKED): Permission denied (passed over)" ]] ||
        fail "tree, PATH $lister: standard error"
done
chmod 755 "$c/DOCS/LOCKED"
rm -rf "$c/DOCS/LOCKED" "$c/DOCS/LATER"

# In a terminal the line comes after the screen has been given back: below what was drawn.
printf 'a quarter\r\n' >"$c/DOCS/A.TXT"
printf 'a quarter too\r\n' >"$c/DOCS/B.TXT"
chmod 000 "$c/DOCS/B.TXT"
e2e_start "$c" "clear; $as $SIFTER_BIN_DIR/sifter 'C:\\DOCS\\*.TXT \"quarter\"'; echo \"r\"\"c=\$?\""
e2e_wait_for "rc=2"
screen=$(e2e_screen)
found=$(grep -n -F -- '--  a quarter' <<<"$screen" | head -n 1 | cut -d: -f1)
# (The terminal is 80 columns wide: the line may wrap.)
joined=$(tmux -L "$E2E_SOCKET" capture-pane -p -J -t "$E2E_SESSION")
[[ "$joined" == *"sifter: cannot read C:\\DOCS\\B.TXT ($c/DOCS/B.TXT): Permission denied"* ]] ||
    e2e_fail "no line on standard error"
line=$(grep -n -F -- "sifter: cannot read C:\\DOCS\\B.TXT (" <<<"$screen" | cut -d: -f1)
[[ -n "$found" && -n "$line" && $line -gt $found ]] || e2e_fail "the line is not below the screen"
e2e_pass
