#!/usr/bin/env bash
# Text inside archives and compressed files, as a user meets it (SIFTER_ARCHIVES): a bad setting
# stops either program before anything is searched or drawn, with status 2 and one line on
# standard error.
source "$(dirname "$0")/lib.sh"

c="$E2E_WORK/c"
mkdir -p "$c"
printf 'an invoice of today\r\n' >"$c/NOTE.TXT"

fail() {
    echo "FAIL: $1" >&2
    printf 'status %s\nstandard output:\n%s\nstandard error:\n%s\n' "${rc:-}" "${out:-}" "${err:-}" >&2
    exit 1
}

# run SETTING PROGRAM ARGS...: the program in C: with plain output and SIFTER_ARCHIVES set to
# SETTING ("-" leaves it unset); out, err, rc.
run() {
    local value="$1" program="$2"; shift 2
    local setting=()
    [[ "$value" == - ]] || setting=("SIFTER_ARCHIVES=$value")
    rc=0
    out=$(cd "$c" && env -i PATH=/usr/bin:/bin LANG=C.UTF-8 "${setting[@]}" \
        "$SIFTER_BIN_DIR/$program" "$@" 2>"$E2E_WORK/err" </dev/null) || rc=$?
    err=$(cat "$E2E_WORK/err")
}

accepted="accepted values: on, off (default off)"
bad=(
    "|sifter: SIFTER_ARCHIVES is empty; $accepted"
    "yes|sifter: SIFTER_ARCHIVES=\"yes\": unknown value; $accepted"
    "ON|sifter: SIFTER_ARCHIVES=\"ON\": unknown value; $accepted"
)
for entry in "${bad[@]}"; do
    value=${entry%%|*} expected=${entry#*|}
    run "$value" sifter 'C:\NOTE.TXT "invoice" /C:\OUT.TXT'
    [[ $rc -eq 2 ]] || fail "'$value': exit status"
    [[ -z "$out" ]] || fail "'$value': something was drawn"
    [[ "$err" == "$expected" ]] || fail "'$value': standard error, expected: $expected"
    [[ ! -e "$c/OUT.TXT" ]] || fail "'$value': the copy file was opened"
    run "$value" sifterp
    [[ $rc -eq 2 && "$err" == "${expected/sifter:/sifterp:}" ]] || fail "'$value': sifterp"
done
for value in - off on; do
    run "$value" sifter 'C:\NOTE.TXT "invoice"'
    [[ $rc -eq 0 && "$out" == *"--  an invoice of today"* && -z "$err" ]] || fail "'$value': a plain file"
done
e2e_pass
