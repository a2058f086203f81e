#!/usr/bin/env bash
# SIFTERP as a new user meets it: the form, then one search of each kind of place (a single file,
# a pattern, a search file, a directory tree with a copy file), each answered Y, the last N.
source "$(dirname "$0")/lib.sh"

: "${SIFTER_SOURCE_DIR:?SIFTER_SOURCE_DIR must name the source tree}"
dir="$E2E_WORK/c"
cp -r "$SIFTER_SOURCE_DIR/examples" "$dir"

expect_screen() { e2e_screen | grep -qF -- "$1" || e2e_fail "screen lacks: $1"; }

# field TEXT: types one entry of the form and Enter.
field() { e2e_keys -l -- "$1"; e2e_keys Enter; }

# search TEXT PAUSE PLACE COPY: the four entries of one form pass.
search() {
    e2e_wait_for "ENTER TEXT TO SEARCH FOR:"
    field "$1"; field "$2"; field "$3"
    e2e_wait_for "COPY FILE:" 20
    field "$4"
}

another() {
    e2e_wait_for "Search another? (Y/N)" 20
    e2e_keys "$1"
}

# The work files' private directory is made under TMPDIR.
tmp="$E2E_WORK/tmp"
mkdir -p "$tmp"
e2e_start "$dir" "TMPDIR=$tmp $SIFTER_BIN_DIR/sifterp; echo \"r\"\"c=\$?\""
e2e_wait_for "ENTER TEXT TO SEARCH FOR:"
e2e_expect_row 6 "** SIFTERP - TEXT SEARCH PROGRAM **"
e2e_expect_row 12 "ENTER PAUSE MODE (P,T,N,Q):"
e2e_expect_row 16 "ENTER PLACE TO SEARCH:"
e2e_expect_row 19 "COPY FILE:"
e2e_expect_row 21 "Enter Data,  Press <ENTER>"
# The blue outer frame and the cyan inner one.
[[ "$(e2e_row 3)" == *"╔══"*"╗"* ]] || e2e_fail "outer frame missing"
[[ "$(e2e_row 4)" == *"║ ╔"*"╗ ║"* ]] || e2e_fail "inner frame missing"

# A single file.
search budget n 'C:\DOCS\REPORT.TXT' n
e2e_wait_for "Search another? (Y/N)" 20
expect_screen "C:\DOCS\REPORT.TXT"
expect_screen "budget"
another y
# A pattern in one directory: its files, not those below it.
search budget n 'C:\DOCS\*.TXT' n
e2e_wait_for "Search another? (Y/N)" 20
expect_screen "C:\\DOCS\\MINUTES.TXT"
if e2e_screen | grep -qF "NOTES\\IDEAS"; then e2e_fail "pattern went below its directory"; fi
another y
# A search file.
search budget n '-C:\LISTS\WORK.DAT' n
e2e_wait_for "Search another? (Y/N)" 20
expect_screen "C:\\DOCS\\REPORT.TXT"
another y
# A tree, with a copy file; the recursive list stays between searches.
e2e_wait_for "ENTER TEXT TO SEARCH FOR:"
field budget; field n; field 'C:\DOCS\*.TXT /r'
e2e_wait_for "FINISHED - PROCEED" 20
field 'C:\OUT.TXT'
e2e_wait_for "Search another? (Y/N)" 20
expect_screen "IDEAS.TXT"
compgen -G "$tmp/sifter-*/DRCT\$\$\$2.DAT" >/dev/null ||
    e2e_fail "the recursive list is gone before the answer: $(ls -R "$tmp")"
if compgen -G "$dir/DRCT*" >/dev/null; then e2e_fail "a work file in C:: $(ls "$dir")"; fi
another n
e2e_wait_for "rc=0" 10

grep -qi "budget" "$dir/OUT.TXT" || e2e_fail "copy file lacks the report"
grep -qF "IDEAS.TXT" "$dir/OUT.TXT" || e2e_fail "copy file lacks the tree's files"
if compgen -G "$dir/DRCT*" >/dev/null; then e2e_fail "work files left: $(ls "$dir")"; fi
[[ -z "$(ls -A "$tmp")" ]] || e2e_fail "the private directory is left: $(ls -R "$tmp")"
e2e_leave_shell
e2e_pass
