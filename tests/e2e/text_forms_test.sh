#!/usr/bin/env bash
# The text in its byte forms, as a user meets them: a word typed with an umlaut is found in a
# UTF-8 file by default and only in code page 437 with SIFTER_TEXT_FORMS=cp437, a UTF-16 string
# is found with utf16le; a bad setting stops either program before anything is searched or drawn,
# with status 2 and one line on standard error; and SIFTERP finds a non-ASCII text typed in a
# UTF-8 terminal.
source "$(dirname "$0")/lib.sh"

c="$E2E_WORK/c"
mkdir -p "$c"
printf 'Thanks to Anna M\xc3\xbcller for the fixes.\n' >"$c/THANKS.TXT"
printf "M\x00\xdc\x00L\x00L\x00E\x00R\x00" >"$c/WIDE.BIN"

fail() {
    echo "FAIL: $1" >&2
    printf 'status %s\nstandard output:\n%s\nstandard error:\n%s\n' "${rc:-}" "${out:-}" "${err:-}" >&2
    exit 1
}

# run FORMS PROGRAM ARGS...: the program in C: with plain output and SIFTER_TEXT_FORMS set to
# FORMS ("-" leaves it unset); out, err, rc.
run() { e2e_run_setting SIFTER_TEXT_FORMS "$@"; }

# forms | file | status | what standard output holds
cases=(
    "-|THANKS.TXT|0|--  Thanks to Anna M├╝ller for the fixes."
    # Empty is unset, as for the other settings.
    "|THANKS.TXT|0|--  Thanks to Anna M├╝ller for the fixes."
    "cp437,utf8|THANKS.TXT|0|--  Thanks to Anna M├╝ller"
    "cp437|THANKS.TXT|1|MÜLLER --NOT FOUND"
    "-|WIDE.BIN|1|MÜLLER --NOT FOUND"
    "utf16le|WIDE.BIN|0|--  M ▄ L L E R"
    "utf16be,utf16le|WIDE.BIN|0|--  M ▄ L L E R"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r forms file status holds <<<"$entry"
    run "$forms" sifter "C:\\$file \"müller\""
    [[ $rc -eq $status ]] || fail "$forms $file: exit status"
    [[ "$out" == *"$holds"* ]] || fail "$forms $file: lacks $holds"
    [[ "$out" == *"SEARCHING FOR ** MÜLLER **"* ]] || fail "$forms $file: the header"
    [[ -z "$err" ]] || fail "$forms $file: standard error"
done

# A bad value: nothing searched, nothing drawn, one line naming the setting and what it takes.
accepted="accepted values: cp437, utf8, utf16le, utf16be, comma-separated (default cp437,utf8)"
bad=(
    "latin1|sifter: SIFTER_TEXT_FORMS=\"latin1\": unknown text form \"latin1\"; $accepted"
    "cp437,UTF8|sifter: SIFTER_TEXT_FORMS=\"cp437,UTF8\": unknown text form \"UTF8\"; $accepted"
    "cp437,,utf8|sifter: SIFTER_TEXT_FORMS=\"cp437,,utf8\" holds an empty name; $accepted"
)
for entry in "${bad[@]}"; do
    forms=${entry%%|*} expected=${entry#*|}
    run "$forms" sifter "C:\\THANKS.TXT \"müller\" /C:\\OUT.TXT"
    [[ $rc -eq 2 ]] || fail "'$forms': exit status"
    [[ -z "$out" ]] || fail "'$forms': something was drawn"
    [[ "$err" == "$expected" ]] || fail "'$forms': standard error, expected: $expected"
    [[ ! -e "$c/OUT.TXT" ]] || fail "'$forms': the copy file was opened"
    # SIFTERP refuses the same way, before it looks for a terminal.
    run "$forms" sifterp
    [[ $rc -eq 2 && "$err" == "${expected/sifter:/sifterp:}" ]] || fail "'$forms': sifterp"
done

# In a terminal SIFTERP refuses before it takes the screen: the line stands below the prompt.
e2e_start "$c" "clear; SIFTER_TEXT_FORMS=utf7 $SIFTER_BIN_DIR/sifterp; echo \"r\"\"c=\$?\""
e2e_wait_for "rc=2"
e2e_screen | grep -qF 'sifterp: SIFTER_TEXT_FORMS="utf7": unknown text form "utf7"' ||
    e2e_fail "no refusal on the terminal"
e2e_leave_shell

# SIFTERP in a UTF-8 terminal: "müller" typed in the text field finds the UTF-8 file.
E2E_SOCKET="$E2E_SOCKET-form"
e2e_start "$c" "$SIFTER_BIN_DIR/sifterp; echo \"r\"\"c=\$?\""
e2e_wait_for "ENTER TEXT TO SEARCH FOR:"
e2e_form "müller" n 'C:\THANKS.TXT' n
e2e_wait_for "Search another? (Y/N)" 20
e2e_screen | grep -qF "SEARCHING FOR  ** MÜLLER **" || e2e_fail "the header"
e2e_screen | grep -qF -- "--  Thanks to Anna M├╝ller for the fixes." || e2e_fail "no report line"
if e2e_screen | grep -qF "NOT FOUND"; then e2e_fail "not found"; fi
e2e_keys n
e2e_wait_for "rc=0" 10
e2e_leave_shell
e2e_pass
