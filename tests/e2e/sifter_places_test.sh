#!/usr/bin/env bash
# SIFTER over the bundled examples, one run for each kind of place: a single file, a pattern, a
# search file, and a directory tree (with the companion lister, and with the built-in walk).
source "$(dirname "$0")/lib.sh"

: "${SIFTER_SOURCE_DIR:?SIFTER_SOURCE_DIR must name the source tree}"
dir="$E2E_WORK/c"
cp -r "$SIFTER_SOURCE_DIR/examples" "$dir"

# run_case ENV ARGS...: one run in a fresh terminal (a session of its own), C: being the copy of
# the examples; its work files' private directory goes under $tmp.
tmp="$E2E_WORK/tmp"
mkdir -p "$tmp"
runs=0
run_case() {
    E2E_SESSION="run$((++runs))"
    local env="$1"; shift
    e2e_start "$dir" "unset HISTFILE; TMPDIR='$tmp' $env $SIFTER_BIN_DIR/sifter $*; echo \"r\"\"c=\$?\""
    e2e_wait_for "rc=" 20
}

expect_screen() {
    e2e_screen | grep -qF -- "$1" || { echo "FAIL: screen lacks: $1" >&2; e2e_screen >&2; exit 1; }
}
expect_not_screen() {
    if e2e_screen | grep -qF -- "$1"; then echo "FAIL: screen shows: $1" >&2; e2e_screen >&2; exit 1; fi
}
expect_no_work_files() {
    if compgen -G "$dir/DRCT*" >/dev/null; then echo "FAIL: work files left: $(ls "$dir")" >&2; exit 1; fi
    [[ -z "$(ls -A "$tmp")" ]] || { echo "FAIL: left in TMPDIR: $(ls -R "$tmp")" >&2; exit 1; }
}

# A single file.
run_case "" "'C:\\DOCS\\REPORT.TXT' '\"budget\"'"
expect_screen "FILE: C:\\DOCS\\REPORT.TXT"
expect_screen "budget for the fourth quarter"
expect_screen "rc=0"

# A single file without the text: the search ends with status 1.
run_case "" "'C:\\DOCS\\LETTER.TXT' '\"budget\"'"
expect_screen "BUDGET --NOT FOUND"
expect_screen "rc=1"

# A pattern: only its own directory.
run_case "" "'C:\\DOCS\\*.TXT' '\"budget\"'"
expect_screen "FILE: C:\\DOCS\\MINUTES.TXT"
expect_screen "FILE: C:\\DOCS\\REPORT.TXT"
expect_not_screen "C:\\DOCS\\NOTES\\"
expect_screen "rc=0"

# A search file: its entries in order, a pattern among them, and files without the text.
run_case "" "'-C:\\LISTS\\WORK.DAT' '\"budget\"' '/C:\\LIST.OUT'"
expect_screen "FILE: C:\\DOCS\\LETTER.TXT"
expect_screen "BUDGET --NOT FOUND"
expect_screen "rc=0"
order=$(grep -a "FILE:" "$dir/LIST.OUT" | tr -d '\r' | tr '\n' ' ')
[[ "$order" == "FILE: C:\\DOCS\\REPORT.TXT FILE: C:\\DOCS\\NOTES\\"* ]] ||
    { echo "FAIL: entries out of order: $order" >&2; exit 1; }
[[ "$order" == *"TODO.TXT"*  && "$order" == *"IDEAS.TXT"* ]] ||
    { echo "FAIL: pattern entry not searched: $order" >&2; exit 1; }

# A tree with the companion lister (found on the default PATH) and a copy file.
run_case "" "'C:\\DOCS\\*.TXT' -r '\"budget\"' '/C:\\TREE.OUT'"
expect_screen "FILE: C:\\DOCS\\NOTES\\IDEAS.TXT"
expect_screen "rc=0"
grep -qF "FILE: C:\\DOCS\\NOTES\\TODO.TXT" "$dir/TREE.OUT" || { echo "FAIL: copy file" >&2; exit 1; }
grep -qF "FILE: C:\\DOCS\\MINUTES.TXT" "$dir/TREE.OUT" || { echo "FAIL: copy file" >&2; exit 1; }
expect_no_work_files

# The same tree with the built-in walk (no lister on this PATH), screen off.
run_case "SIFTER_PATH='C:\\'" "'C:\\DOCS\\*.TXT' -r '\"budget\"' '//C:\\WALK.OUT'"
expect_not_screen "LSX\$.COM NOT FOUND"
expect_screen "rc=0"
cmp <(grep -a "FILE:" "$dir/TREE.OUT") <(grep -a "FILE:" "$dir/WALK.OUT") ||
    { echo "FAIL: the walk and the lister searched different files" >&2; exit 1; }
expect_no_work_files
e2e_pass
