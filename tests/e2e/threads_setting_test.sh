#!/usr/bin/env bash
# SIFTER_THREADS as a user meets it: a whole number from 0 to 64 sets the worker threads, empty is
# the default as for the other settings, and any other value stops either program before anything
# is searched or drawn, with status 2 and one line on standard error that says what it takes.
source "$(dirname "$0")/lib.sh"

c="$E2E_WORK/c"
mkdir -p "$c"
printf 'an invoice of today\r\n' >"$c/NOTE.TXT"

# run VALUE PROGRAM ARGS...: the program in C: with plain output and SIFTER_THREADS=VALUE; out,
# err, rc.
run() { e2e_run_setting SIFTER_THREADS "$@"; }

accepted="accepted values: a whole number from 0 to 64 (default one per processor besides the first, at most 6)"
# value | status | standard error
cases=(
    "abc|2|sifter: SIFTER_THREADS=\"abc\": unknown value; $accepted"
    "-1|2|sifter: SIFTER_THREADS=\"-1\": unknown value; $accepted"
    "1e3|2|sifter: SIFTER_THREADS=\"1e3\": unknown value; $accepted"
    "65|2|sifter: SIFTER_THREADS=\"65\": unknown value; $accepted"
    " 3|2|sifter: SIFTER_THREADS=\" 3\": unknown value; $accepted"
    "3 |2|sifter: SIFTER_THREADS=\"3 \": unknown value; $accepted"
    "|0|"
    "0|0|"
    "64|0|"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r value status expected <<<"$entry"
    rm -f "$c/OUT.TXT"
    run "$value" sifter 'C:\NOTE.TXT "invoice" /C:\OUT.TXT'
    [[ $rc -eq $status ]] || e2e_fail_run "'$value': exit status $rc"
    [[ "$err" == "$expected" ]] || e2e_fail_run "'$value': standard error, expected: $expected"
    if [[ $status -eq 2 ]]; then
        [[ -z "$out" ]] || e2e_fail_run "'$value': something was drawn"
        [[ ! -e "$c/OUT.TXT" ]] || e2e_fail_run "'$value': the copy file was opened"
        run "$value" sifterp
        [[ $rc -eq 2 && "$err" == "${expected/sifter:/sifterp:}" ]] || e2e_fail_run "'$value': sifterp"
    else
        grep -q 'an invoice of today' "$c/OUT.TXT" || e2e_fail_run "'$value': the copy file"
    fi
done
e2e_pass
