#!/usr/bin/env bash
# Keys a terminal sends that a PC has no single byte for, and the stops of a Unix terminal, as a
# person meets them: Alt+X (Esc and x at once) at the page pause, at the text-match pause and
# during a scan is the PC's Alt+X, not Esc; Ctrl+Z stops either program and fg brings back its
# screen, with the form or the scan going on where it was; Ctrl+C at the page prompt or during a
# scan leaves no prompt and no activity indicator on the shell's screen.
source "$(dirname "$0")/lib.sh"

c="$E2E_WORK/c"
mkdir -p "$c"
for ((i = 1; i <= 60; i++)); do
    printf '%-68s\r\n' "Entry $i: the total of this line is $((i * 7))"
done >"$c/LEDGER.TXT"
# A block with the text at the start of every 1048600 bytes (a multiple of 70) of the first
# 4 GiB, holes up to 64 GiB: a scan of many seconds, however fast the machine.
truncate -s 64G "$c/SPARSE.DAT"
perl -e 'open(my $f, "+<", $ARGV[0]) or die;
    for my $i (0 .. 4095) { seek($f, $i * 16772000, 0); printf $f "%-68s\r\n", sprintf("needle %07d", $i) }' \
    "$c/SPARSE.DAT"

scale="${E2E_TIME_SCALE:-1}"
pause() { sleep "$(awk -v s="$1" -v k="$scale" 'BEGIN { print s * k }')"; }
sifter="$SIFTER_BIN_DIR/sifter"
sifterp="$SIFTER_BIN_DIR/sifterp"
ended() { e2e_screen | grep -qF "rc="; }
still_running() { ! ended || e2e_fail "$1: the program ended"; }
no_screen() { ! e2e_screen | grep -qF -- "$1" || e2e_fail "the screen still shows: $1"; }
last_needle() { e2e_screen | grep -o 'needle [0-9]*' | tail -n 1 | cut -d' ' -f2 || true; }
# scan_goes_on WHAT: the scan of SPARSE.DAT shows a later needle than the last one on the screen
# now, and has not ended. The needles stand 16 MB apart (whole blocks) over the whole file, so a
# scan that goes on shows one soon; a slow (sanitizer) build is given its time.
scan_goes_on() {
    local before now i
    before="$(last_needle)"
    for ((i = 0; i < 100 * scale; i++)); do
        now="$(last_needle)"
        [ -n "$now" ] && [ "$((10#$now))" -gt "$((10#${before:-0}))" ] && break
        sleep 0.1
    done
    [ -n "$now" ] && [ "$((10#$now))" -gt "$((10#${before:-0}))" ] ||
        e2e_fail "$1: the scan did not go on (needle ${before:-?} before, ${now:-?} after)"
    still_running "$1"
}

# run COMMAND: a fresh terminal running COMMAND, then its exit status echoed as rc=N.
run() {
    e2e_cleanup_server
    e2e_start "$c" "SIFTER_DRIVE_C='$c' $1; echo \"r\"\"c=\$?\""
}
# run_job COMMAND: the same without the echo, which the shell would run as soon as the job
# stops; status echoes it once the job, brought back by fg, has ended.
run_job() {
    e2e_cleanup_server
    e2e_start "$c" "SIFTER_DRIVE_C='$c' $1"
}
status() {
    e2e_keys -l "echo \"r\"\"c=\$?\""
    e2e_keys Enter
}
e2e_cleanup_server() {
    tmux -L "$E2E_SOCKET" kill-server 2>/dev/null || true
    pause 0.5
}

# --- Alt+X -------------------------------------------------------------------------------------
run "$sifter 'C:\\LEDGER.TXT' '\"total\"' -p"
e2e_wait_for "Press any key to continue"
e2e_keys M-x                                      # any key: the next page
e2e_wait_for "Entry 42:"
still_running "Alt+X at the page pause"
e2e_keys Escape
e2e_wait_for "rc=0"

run "$sifter 'C:\\LEDGER.TXT' '\"total\"' -tp"
e2e_wait_for "<ENTER> Next Match"
e2e_keys M-x                                      # a key the pause has no use for
e2e_keys Space                                    # and then one it has: the next five lines
e2e_wait_for "Entry 6:"
still_running "Alt+X at the text-match pause"
e2e_expect_row 25 "<ENTER> Next Match"
e2e_keys Enter
e2e_wait_for "Entry 7:"
e2e_keys Escape
e2e_wait_for "rc=0"

run "$sifter 'C:\\SPARSE.DAT' '\"needle\"'"
e2e_wait_for "needle 00"
e2e_keys M-x
# The scan goes on past the needle it stood at when the key came.
scan_goes_on "Alt+X during a scan"
e2e_keys Escape
e2e_wait_for "rc=0"

# --- Ctrl+Z, then fg ---------------------------------------------------------------------------
run_job "$sifterp"
e2e_wait_for "ENTER TEXT TO SEARCH FOR:"
e2e_type 0 "Entry 6"
e2e_keys C-z
e2e_wait_for "Stopped"
[ "$(tmux -L "$E2E_SOCKET" display -p -t "$E2E_SESSION" '#{alternate_on}')" = 0 ] ||
    e2e_fail "the stopped program still holds the alternate screen"
e2e_keys -l "fg"
e2e_keys Enter
e2e_wait_for "ENTER TEXT TO SEARCH FOR:"
e2e_expect_row 9 "ENTER TEXT TO SEARCH FOR: Entry 6"  # the form back as it was, the entry kept
e2e_keys -l "0:"                                  # and the entry goes on where it was
e2e_expect_row 9 "ENTER TEXT TO SEARCH FOR: Entry 60:"
e2e_keys Enter
e2e_form_from 1 n 'C:\LEDGER.TXT' n
e2e_wait_for "Search another? (Y/N)" 20
e2e_wait_for "** ENTRY 60: **"
no_screen "Entry 10:"
e2e_keys n
e2e_wait_ended
status
e2e_wait_for "rc=0"

run_job "$sifter 'C:\\SPARSE.DAT' '\"needle\"'"
e2e_wait_for "needle 00"
e2e_keys C-z
e2e_wait_for "Stopped"
e2e_keys -l "fg"
e2e_keys Enter
e2e_wait_for "ESC - Quit"                          # the scan's own screen is back
scan_goes_on "the scan after fg"
e2e_screen | grep -q "Stopped" && e2e_fail "the shell's lines were not drawn over"
e2e_keys Escape
e2e_wait_ended
status
e2e_wait_for "rc=0"

# --- Ctrl+C leaves nothing of row 25 behind ----------------------------------------------------
run "$sifter 'C:\\LEDGER.TXT' '\"total\"' -p"
e2e_wait_for "Press any key to continue"
e2e_keys C-c
e2e_wait_for "rc=130"
no_screen "any key to continue"
[[ "$(e2e_screen | grep 'rc=130')" == "rc=130" ]] || e2e_fail "the status is not at the start of a line"

run "$sifter 'C:\\SPARSE.DAT' '\"needle\"'"
e2e_wait_for "ESC - Quit"
e2e_keys C-c
e2e_wait_for "rc=130"
no_screen "ESC - Quit"
[[ "$(e2e_screen | grep 'rc=130')" == "rc=130" ]] || e2e_fail "the status is not at the start of a line"

e2e_pass
