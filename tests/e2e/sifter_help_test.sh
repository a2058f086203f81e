#!/usr/bin/env bash
# What a Linux user types by habit: -h, --help and --version answer on standard output with status
# 0, in both programs, before anything is drawn. Every other tail stays the DOS program's.
source "$(dirname "$0")/lib.sh"

fail() { echo "FAIL: $1" >&2; printf '%s\n' "${out:-}" >&2; exit 1; }

# run PROGRAM ARGS...: out (standard output), err (standard error), rc.
run() {
    local program="$1"; shift
    rc=0
    out=$(cd "$E2E_WORK" && "$SIFTER_BIN_DIR/$program" "$@" 2>"$E2E_WORK/err" </dev/null) || rc=$?
    err=$(cat "$E2E_WORK/err")
}

# program | argument | standard output holds | its first line
cases=(
    "sifter|--help|SIFTER_DRIVE_x|Usage: sifter '[-]PLACE [-r] \"TEXT\" [-1..-5] [-p|-tp] [/COPYFILE|//COPYFILE]'"
    "sifter|-h|See sifter(1).|Usage: sifter '[-]PLACE [-r] \"TEXT\" [-1..-5] [-p|-tp] [/COPYFILE|//COPYFILE]'"
    "sifter|--version||sifter 1.0.0"
    "sifterp|--help|See sifterp(1)|Usage: sifterp"
    "sifterp|-h|SIFTER_DRIVE_x|Usage: sifterp"
    "sifterp|--version||sifterp 1.0.0"
    "sifter|--help|SIFTER_THREADS|Usage: sifter '[-]PLACE [-r] \"TEXT\" [-1..-5] [-p|-tp] [/COPYFILE|//COPYFILE]'"
    "sifterp|--help|SIFTER_WORK_FILES|Usage: sifterp"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r program argument holds first <<<"$entry"
    run "$program" "$argument"
    [[ $rc -eq 0 ]] || fail "$program $argument: exit status $rc"
    [[ -z "$err" ]] || fail "$program $argument: standard error: $err"
    [[ "$(head -n 1 <<<"$out")" == "$first" ]] || fail "$program $argument: first line"
    [[ "$out" == *"$holds"* ]] || fail "$program $argument: lacks $holds"
    [[ "$out" != *$'\e'* ]] || fail "$program $argument: escape sequences in the text"
done
# The help text fits a terminal of 80 columns.
run sifter --help
if awk 'length($0) > 80 { exit 1 }' <<<"$out"; then :; else fail "a help line is wider than 80"; fi
run sifterp --help
if awk 'length($0) > 80 { exit 1 }' <<<"$out"; then :; else fail "a help line is wider than 80"; fi

# Anything else is a DOS tail, as before: the usage box, and the complete-path message for an
# option that is not alone.
run sifter
[[ $rc -eq 2 && "$out" == *"SIFTER.EXE"* ]] || fail "no usage box without arguments"
[[ "$err" == "sifter: nothing to search for; try 'sifter --help'" ]] || fail "usage: $err"
run sifter --help '"x"'
[[ $rc -eq 2 && "$out" == "YOU MUST HAVE A COMPLETE FILE (PATH) NAME: C:\\.." ]] ||
    fail "--help with more after it is no DOS tail"

# sifterp takes no other arguments: one line on standard error, status 2, no form (it was
# started before, the arguments passed over).
for arguments in "-x" "C:\\FILE.TXT" "--help x" "-v --version"; do
    read -r -a words <<<"$arguments"
    run sifterp "${words[@]}"
    [[ $rc -eq 2 && -z "$out" ]] || fail "sifterp $arguments: status $rc"
    [[ "$err" == "sifterp: takes no arguments (given: $arguments); try 'sifterp --help'" ]] ||
        fail "sifterp $arguments: standard error: $err"
done

# In a terminal --help draws nothing: the text is there as it is, and nothing is cleared.
e2e_start "$E2E_WORK" "clear; $SIFTER_BIN_DIR/sifter --help; echo \"r\"\"c=\$?\""
e2e_wait_for "rc=0"
e2e_screen | grep -qF "See sifter(1)." || e2e_fail "help text not on the terminal"
e2e_pass
