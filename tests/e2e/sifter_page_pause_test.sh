#!/usr/bin/env bash
# SIFTER with the page pause (-p), as a person sees it: the prompt on row 25, any key goes on
# with a fresh screen, ESC ends the search, and the terminal is usable afterwards.
source "$(dirname "$0")/lib.sh"

dir="$E2E_WORK/c"
mkdir -p "$dir"
# 60 lines of 68 characters and CR LF: every 70-byte block holds one line and one match.
for ((i = 1; i <= 60; i++)); do
    printf '%-68s\r\n' "Entry $i: the total of this line is $((i * 7))"
done >"$dir/LEDGER.TXT"

e2e_start "$dir" "unset HISTFILE; $SIFTER_BIN_DIR/sifter 'C:\\LEDGER.TXT' '\"total\"' -p; echo \"r\"\"c=\$?\""

# First page: the four header lines and 19 report lines, then the prompt.
e2e_wait_for "Press any key to continue"
e2e_expect_row 25 "Press any key to continue      ESC to Quit"
[[ "$(e2e_row 25)" == "                  Press any key to continue"* ]] || {
    echo "FAIL: the prompt does not start in column 19: '$(e2e_row 25)'" >&2; exit 1; }
e2e_expect_row 2 "FILE: C:\\LEDGER.TXT"
e2e_expect_row 3 "SEARCHING FOR ** TOTAL **"
e2e_expect_row 5 "Entry 1: the total"
e2e_expect_row 23 "Entry 19: the total"
if e2e_screen | grep -q "Entry 20:"; then echo "FAIL: went on past the page" >&2; exit 1; fi

# Any key: a fresh screen, the next report line on row 1, and the next pause after 23 lines.
e2e_keys Space
e2e_wait_for "Entry 42:"
e2e_wait_for "Press any key to continue"
e2e_expect_row 1 "Entry 20: the total"
e2e_expect_row 23 "Entry 42: the total"

# ESC at the prompt ends the search; blocks were reported, so the status is 0.
e2e_keys Escape
e2e_wait_for "rc=0"
if e2e_screen | grep -q "Entry 43:"; then echo "FAIL: went on after ESC" >&2; exit 1; fi
if e2e_screen | grep -q "Press any key"; then echo "FAIL: the prompt stayed" >&2; exit 1; fi

# The terminal is back to normal: typing echoes, the cursor is shown, no alternate screen.
e2e_keys -l "echo restored-$((1+1))"
e2e_keys Enter
e2e_wait_for "restored-2"
[[ "$(tmux -L "$E2E_SOCKET" display -p -t "$E2E_SESSION" '#{cursor_flag}#{alternate_on}')" == "10" ]] || {
    echo "FAIL: cursor hidden or alternate screen left on" >&2; exit 1; }
e2e_pass
