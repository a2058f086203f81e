#!/usr/bin/env bash
# SIFTER with the text-match pause (-tp), as a person uses it: the key line on row 25,
# BACKSPACE to look back, SPACE to look ahead, ENTER to go on, ESC to quit.
source "$(dirname "$0")/lib.sh"

dir="$E2E_WORK/c"
mkdir -p "$dir"
# 40 blocks of 70 bytes, one line each; the text stands in blocks 20, 23 and 30 (from 1).
for ((i = 1; i <= 40; i++)); do
    case $i in 20 | 23 | 30) word="needle" ;; *) word="hay" ;; esac
    printf 'Line %02d holds %-54s\r\n' "$i" "$word"
done >"$dir/STACK.TXT"

e2e_start "$dir" "$SIFTER_BIN_DIR/sifter 'C:\\STACK.TXT \"needle\" -tp'; echo \"r\"\"c=\$?\""

# The first match: its report line, then the key line with the file name.
e2e_wait_for "ESC-Quit|<ENTER> Next Match|<SPACE> +5 Lines|<BACKSPACE> -5 Lines|"
e2e_expect_row 5 "--  Line 20 holds needle"
e2e_expect_row 25 " ESC-Quit|<ENTER> Next Match|<SPACE> +5 Lines|<BACKSPACE> -5 Lines|STACK.TXT"

# BACKSPACE: a fresh screen with the five lines that end with the reported block; the four
# without the text are indented, the match is a report line again.
e2e_keys BSpace
e2e_wait_for "    Line 16 holds hay"
e2e_expect_row 1 "    Line 16 holds hay"
e2e_expect_row 4 "    Line 19 holds hay"
e2e_expect_row 5 "--  Line 20 holds needle"

# SPACE: the next five lines follow, the match in block 23 among them.
e2e_keys Space
e2e_wait_for "    Line 25 holds hay"
e2e_expect_row 6 "    Line 21 holds hay"
e2e_expect_row 8 "--  Line 23 holds needle"

# ENTER: the scan goes on behind the lines SPACE showed, so block 23 is not reported again;
# the next report is block 30, with its own pause.
e2e_keys Enter
e2e_wait_for "--  Line 30 holds needle"
e2e_wait_for "<BACKSPACE> -5 Lines|"
[ "$(e2e_screen | grep -c 'Line 23 holds needle')" -eq 1 ] || {
    echo "FAIL: block 23 was reported again" >&2; e2e_screen >&2; exit 1; }

# ESC ends the search; blocks were reported, so the status is 0.
e2e_keys Escape
e2e_wait_for "rc=0"
e2e_pass
