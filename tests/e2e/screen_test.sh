#!/usr/bin/env bash
# The platform's screen and keyboard in a real terminal, through tests/e2e/screen_demo.cpp:
# line mode, then the screen; colours and glyphs as tmux shows them; keys; the terminal given
# back after a normal end, after Ctrl+C and after SIGTERM; plain text when output is no terminal.
source "$(dirname "$0")/lib.sh"

demo="$SIFTER_BIN_DIR/screen_demo"
ln -s "$demo" "$E2E_WORK/demo"  # a short command line: it must fit on the prompt's row
ESC=$'\e'

tmux_value() { tmux -L "$E2E_SOCKET" display -p -t "$E2E_SESSION" "$1"; }

# --- Line mode, then the screen (as sifter) -------------------------------------------------
# The modes are saved before the status shows, so that a status seen means a file written.
e2e_start "$E2E_WORK" "stty -g >before; ./demo line; s=\$?; stty -g >after; echo status=\$s"
e2e_wait_for "PRESS A KEY"
e2e_expect_row 2 "LINE ONE"
e2e_expect_colours 3 "${ESC}[93m${ESC}[44mYELLOW ON BLUE"
[[ "$(e2e_row 25)" != *X* ]] || e2e_fail "a row-25 cell was drawn in line mode"

e2e_keys x
e2e_wait_for "SCREEN DEMO"
e2e_expect_row 1 "SCREEN DEMO"
e2e_expect_row 2 "COLOURS ABCDEFGHIJKLMNOP BLINK"
e2e_expect_colours 2 "${ESC}[94mJ"                     # DOS 9, light blue: terminal colour 12
e2e_expect_colours 2 "${ESC}[91mM"                     # DOS 12, light red: terminal colour 9
e2e_expect_colours 2 "${ESC}[5m${ESC}[93m${ESC}[44m BLINK"  # 30 on 1: blinking yellow on blue
# Escape sequences and control bytes in the program's text are glyphs, not commands.
e2e_expect_row 4 "RAW:←[2J←]0;owned•♪◙⌂ |"
e2e_expect_row 24 "$(printf '=%.0s' {1..80})"
e2e_expect_colours 25 "Z"
[[ "$(e2e_row 25)" == S*Z ]] || e2e_fail "row 25 is not S ... Z"
e2e_expect_colours 25 "${ESC}[93m${ESC}[41mZ"            # the bottom-right cell, yellow on red
e2e_expect_row 1 "SCREEN DEMO"                       # ... and writing it did not scroll

for key in "Up:KEY 00 48" "PPage:KEY 00 49" "F1:KEY 00 3B" "F10:KEY 00 44" "Escape:KEY 1B" \
           "BSpace:KEY 08" "Enter:KEY 0D"; do
    e2e_keys "${key%%:*}"
    e2e_wait_for "${key#*:}" 3
done
e2e_keys -l "ä"
e2e_wait_for "KEY 84" 3

e2e_keys q
e2e_wait_for "status=0"
cmp -s "$E2E_WORK/before" "$E2E_WORK/after" || e2e_fail "terminal modes not restored"
[ "$(tmux_value '#{cursor_flag}')" = 1 ] || e2e_fail "cursor hidden after the end"
e2e_expect_row 1 "SCREEN DEMO"                       # the screen keeps its contents
e2e_keys -l "echo prompt-works"
e2e_keys Enter
e2e_wait_for "prompt-works"

# --- The alternate screen (as sifterp), left by Ctrl+C ---------------------------------------
e2e_keys -l "clear; echo first screen; ./demo full; s=\$?; stty -g >after; echo status=\$s"
e2e_keys Enter
e2e_wait_for "SCREEN DEMO"
[ "$(tmux_value '#{alternate_on}')" = 1 ] || e2e_fail "full screen not on the alternate screen"
e2e_keys C-c
e2e_wait_for "status=130"
[ "$(tmux_value '#{alternate_on}')" = 0 ] || e2e_fail "alternate screen not left after Ctrl+C"
[ "$(tmux_value '#{cursor_flag}')" = 1 ] || e2e_fail "cursor hidden after Ctrl+C"
e2e_expect_row 1 "first screen"
cmp -s "$E2E_WORK/before" "$E2E_WORK/after" || e2e_fail "terminal modes not restored after Ctrl+C"

# --- SIGTERM -----------------------------------------------------------------------------------
e2e_keys -l "clear; ./demo full; s=\$?; stty -g >after; echo status=\$s"
e2e_keys Enter
e2e_wait_for "SCREEN DEMO"
shell="$(tmux_value '#{pane_pid}')"
kill -TERM "$(pgrep -P "$shell" -x demo)"
e2e_wait_for "status=143"
[ "$(tmux_value '#{alternate_on}')" = 0 ] || e2e_fail "alternate screen not left after SIGTERM"
[ "$(tmux_value '#{cursor_flag}')" = 1 ] || e2e_fail "cursor hidden after SIGTERM"
cmp -s "$E2E_WORK/before" "$E2E_WORK/after" || e2e_fail "terminal modes not restored after SIGTERM"

# --- No terminal: keys from a pipe, plain text out ---------------------------------------------
printf 'xq' | "$demo" line >"$E2E_WORK/plain.txt" 2>&1 || e2e_fail "demo with piped keys failed"
! grep -q "$ESC" "$E2E_WORK/plain.txt" || e2e_fail "escape sequences in plain output"
grep -qx "LINE ONE" "$E2E_WORK/plain.txt" || e2e_fail "plain output lacks its lines"
status=0
printf '' | "$demo" line >/dev/null 2>&1 || status=$?
[ "$status" = 130 ] || e2e_fail "exhausted input at a key wait gave status $status, not 130"

e2e_pass
