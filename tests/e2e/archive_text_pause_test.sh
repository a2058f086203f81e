#!/usr/bin/env bash
# SIFTER with the text-match pause (-tp) inside an archive member (SIFTER_ARCHIVES=on): the
# pause shows the member's name on the key line and scrolls through the member's own bytes as
# through a file, back with BACKSPACE and on with SPACE; the scan then goes on after what was
# shown, and into the next member.
source "$(dirname "$0")/lib.sh"

dir="$E2E_WORK/c"
members="$E2E_WORK/members"
mkdir -p "$dir" "$members"
# 40 blocks of 70 bytes, one line each; the text stands in blocks 20, 23 and 30 (from 1).
for ((i = 1; i <= 40; i++)); do
    case $i in 20 | 23 | 30) word="needle" ;; *) word="hay" ;; esac
    printf 'Line %02d holds %-54s\r\n' "$i" "$word"
done >"$members/stack.txt"
printf 'only hay here\r\n' >"$members/hay.txt"
"$SIFTER_BIN_DIR/make_archive" "$dir/DOCS.ZIP" zip - \
    "notes/stack.txt=$members/stack.txt" "notes/hay.txt=$members/hay.txt" ||
    e2e_fail "making DOCS.ZIP"

# A pattern place: the workers may read the archive ahead, or the program itself; the same either way.
e2e_start "$dir" "SIFTER_ARCHIVES=on $SIFTER_BIN_DIR/sifter 'C:\\*.ZIP \"needle\" -tp'; echo \"r\"\"c=\$?\""

# The first match: the member's header and report line, then the key line with its name.
e2e_wait_for "ESC-Quit|<ENTER> Next Match|<SPACE> +5 Lines|<BACKSPACE> -5 Lines|"
e2e_expect_row 2 "FILE: C:\\DOCS.ZIP\\NOTES\\STACK.TXT"
e2e_expect_row 5 "--  Line 20 holds needle"
e2e_expect_row 25 " ESC-Quit|<ENTER> Next Match|<SPACE> +5 Lines|<BACKSPACE> -5 Lines|STACK.TXT"

# BACKSPACE: the five lines of the member that end with the reported block.
e2e_keys BSpace
e2e_wait_for "    Line 16 holds hay"
e2e_expect_row 1 "    Line 16 holds hay"
e2e_expect_row 5 "--  Line 20 holds needle"

# SPACE: the next five lines of the member, the match in block 23 among them.
e2e_keys Space
e2e_wait_for "    Line 25 holds hay"
e2e_expect_row 8 "--  Line 23 holds needle"

# ENTER: the scan goes on behind the lines SPACE showed; block 30 is the next report.
e2e_keys Enter
e2e_wait_for "--  Line 30 holds needle"
e2e_expect_row 11 "--  Line 30 holds needle"
[ "$(e2e_screen | grep -c 'Line 23 holds needle')" -eq 1 ] || e2e_fail "block 23 was reported again"

# ENTER again: the rest of the member, then the next member, which does not hold the text.
e2e_keys Enter
e2e_wait_for "rc=0"
e2e_screen | grep -q "FILE: C:\\\\DOCS.ZIP\\\\NOTES\\\\HAY.TXT" || e2e_fail "the next member's header"
e2e_screen | grep -q "NEEDLE --NOT FOUND" || e2e_fail "the next member's NOT FOUND"
e2e_pass
