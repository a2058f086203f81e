#!/usr/bin/env bash
# The usual mistakes of a new user each get one line on standard error that says what to type
# instead, while the DOS message on the screen stays as it was: a tail the shell took apart, a
# Linux path, a directory, a Linux option before the tail, a text longer than a block, a directory
# passed over and the end of input at a pause (an empty SIFTER_TEXT_FORMS, the default: in
# text_forms_test.sh). And a search file that an editor saved with a UTF-8 byte-order mark
# searches its first entry.
source "$(dirname "$0")/lib.sh"

c="$E2E_WORK/c"
mkdir -p "$c/docs"
printf 'an error in the sums\r\n' >"$c/docs/a.txt"
printf '\xef\xbb\xbfC:\\DOCS\\A.TXT\r\n' >"$c/LIST.DAT"

fail() { e2e_fail_run "$@"; }

# run WORDS: "sifter WORDS" as a shell runs it in C:, with plain output; out, err, rc.
run() {
    rc=0
    out=$(cd "$c" && env -i PATH=/usr/bin:/bin LANG=C.UTF-8 \
        bash -c "exec $SIFTER_BIN_DIR/sifter $1" 2>"$E2E_WORK/err" </dev/null) || rc=$?
    err=$(cat "$E2E_WORK/err")
}

long=$(printf 'a%.0s' {1..71})
# WORDS as typed (C stands for the drive's host directory) | status | the screen's first line |
# standard error
cases=(
    # The shell takes the backslashes and the quotation marks: C:docs*.txt and error arrive.
    "C:\\docs\\*.txt \"error\"|2|C:DOCS*.TXT DOES NOT EXIST OR IS NOT A FILE|sifter: C:docs*.txt ({C}/docs*.txt) does not exist or is not a file
sifter: the shell took the quotation marks and the backslashes out of the tail: quote the whole tail, as in sifter 'C:\\DOCS\\*.TXT \"error\"'"
    "'C:\\docs\\a.txt' \"error\"|2|YOU MUST ENTER A TEXT PHRASE FOR THE PROGRAM TO SEARCH FOR AND/OR|sifter: no search text: the shell took the quotation marks out of the tail: quote the whole tail, as in sifter 'C:\\docs\\a.txt \"error\"'"
    # A Linux path: its DOS name, or a drive that reaches it.
    "'{C}/docs/a.txt \"error\"'|2|YOU MUST HAVE A COMPLETE FILE (PATH) NAME: C:\\..|sifter: {C}/docs/a.txt is not a DOS place: it names no drive
sifter: {C}/docs/a.txt lies on drive C: as C:\\DOCS\\A.TXT: sifter 'C:\\DOCS\\A.TXT \"error\"'"
    "'docs/a.txt \"error\"'|2|YOU MUST HAVE A COMPLETE FILE (PATH) NAME: C:\\..|sifter: docs/a.txt is not a DOS place: it names no drive
sifter: docs/a.txt lies on drive C: as C:\\DOCS\\A.TXT: sifter 'C:\\DOCS\\A.TXT \"error\"'"
    "'/etc/passwd \"root\"'|2|YOU MUST HAVE A COMPLETE FILE (PATH) NAME: C:\\..|sifter: /etc/passwd is not a DOS place: it names no drive
sifter: /etc/passwd lies outside every drive: map one to a directory that holds it, as in SIFTER_DRIVE_R=/ sifter 'R:\\ETC\\PASSWD \"root\"'"
    # A directory as the place.
    "'C:\\DOCS \"error\"'|2|C:\\DOCS DOES NOT EXIST OR IS NOT A FILE|sifter: C:\\DOCS ({C}/docs) does not exist or is not a file
sifter: C:\\DOCS is a directory: C:\\DOCS\\*.* searches the files in it, C:\\DOCS\\*.* -r its whole tree"
    "'C:\\DOCS\\ \"error\"'|2|C:\\DOCS\\ DOES NOT EXIST OR IS NOT A FILE|sifter: C:\\DOCS\\ ({C}/docs) does not exist or is not a file
sifter: C:\\DOCS\\ is a directory: C:\\DOCS\\*.* searches the files in it, C:\\DOCS\\*.* -r its whole tree"
    # Linux options before the tail.
    "-r 'C:\\DOCS\\*.TXT \"error\"'|2|YOU MUST HAVE A COMPLETE FILE (PATH) NAME: C:\\..|sifter: -r is not a DOS place: it names no drive
sifter: -r stands before the place: options go inside the quoted tail, as in sifter 'C:\\DOCS\\*.TXT \"error\" -r'"
    "-i 'C:\\DOCS\\*.TXT \"error\"'|2|YOU MUST HAVE A COMPLETE FILE (PATH) NAME: C:\\..|sifter: -i is not a DOS place: it names no drive
sifter: -i stands before the place: sifter's options (-r, -p, -tp, -1 to -5) go inside the quoted tail, after the place; letter case is always ignored"
    # A text longer than a block is searched for as ever, and never found.
    "'C:\\DOCS\\A.TXT \"$long\"'|1|$(printf '\u2500%.0s' {1..50})|sifter: the text is 71 bytes long, a block only 70: a match lies inside one block, so this text can never be found; search for a part of it"
    # A search file saved with a byte-order mark: its first entry is searched.
    "'-C:\\LIST.DAT \"error\"'|0|$(printf '\u2500%.0s' {1..50})|"
)
for entry in "${cases[@]}"; do
    words=${entry%%|*} rest=${entry#*|}
    status=${rest%%|*} rest=${rest#*|}
    first=${rest%%|*} expected=${rest#*|}
    words=${words//\{C\}/$c} expected=${expected//\{C\}/$c}
    run "$words"
    [[ $rc -eq $status ]] || fail "$words: exit status $rc"
    [[ "$(head -n 1 <<<"$out")" == "$first" ]] || fail "$words: the DOS screen"
    [[ "$err" == "$expected" ]] || fail "$words: standard error, expected: $expected"
done
run "'-C:\\LIST.DAT \"error\"'"
[[ "$out" == *"FILE: C:\\DOCS\\A.TXT"*"--  an error in the sums"* ]] || fail "the marked list's entry"

# A directory passed over names its own host path, as spelt on the host.
mkdir -p "$c/rules.d"
printf 'an error, locked in\r\n' >"$c/rules.d/IN.TXT"
chmod 300 "$c/rules.d"
if e2e_kept_out; then
    rc=0
    out=$(cd "$c" && env -i PATH=/usr/bin:/bin LANG=C.UTF-8 $as "$SIFTER_BIN_DIR/sifter" \
        'C:\*.TXT "error" -r' 2>"$E2E_WORK/err" </dev/null) || rc=$?
    err=$(cat "$E2E_WORK/err")
    [[ $rc -eq 2 && "$out" == *"--  an error in the sums"* ]] || fail "passed over: status $rc"
    [[ "$err" == "sifter: cannot search C:\\rules.d\\*.TXT ($c/rules.d): Permission denied (passed over)" ]] ||
        fail "passed over: standard error"
else
    echo "SKIP: a directory passed over: running as root, and no other user can run sifter"
fi
chmod 755 "$c/rules.d"

# The end of input at a pause, in a terminal: the status it ends with is said below the screen.
for ((n = 1; n <= 40; n++)); do printf 'error%065d' "$n"; done >"$c/docs/many.txt"
e2e_start "$c" "clear; $SIFTER_BIN_DIR/sifter 'C:\\DOCS\\MANY.TXT \"error\" -p' </dev/null; echo \"r\"\"c=\$?\""
e2e_wait_for "rc=130"
tmux -L "$E2E_SOCKET" capture-pane -p -J -t "$E2E_SESSION" |
    grep -qF "sifter: standard input came to its end while a key was awaited: ended with status 130, as by Ctrl+C" ||
    e2e_fail "no line for the end of input"
e2e_pass
