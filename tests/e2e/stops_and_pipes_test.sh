#!/usr/bin/env bash
# The terminal as the shell and the other programs on it need it back: output to a pipe leaves the
# terminal's modes alone (a pager that saves them puts back what it found); Ctrl+Z, fg and a
# resize in any order leave nothing of the program on the shell's screen and bring its screen back
# at the terminal's size then; Ctrl+Z and fg from a subshell or a script always resume.
source "$(dirname "$0")/lib.sh"

c="$E2E_WORK/c"
mkdir -p "$c"
# BIG.DAT: a block with the text at the start of every 16772000 bytes (a multiple of 70), holes up
# to 1 TiB: a scan that outlasts every test here. DENSE.TXT: every block a match, 100,000 of them;
# LIST.DAT names it 40 times, for a report that streams for many seconds.
truncate -s 1T "$c/BIG.DAT"
perl -e 'open(my $f, "+<", $ARGV[0]) or die;
    for my $i (0 .. 4095) { seek($f, $i * 16772000, 0); printf $f "%-68s\r\n", sprintf("needle %07d", $i) }' \
    "$c/BIG.DAT"
awk 'BEGIN { for (i = 0; i < 100000; i++) printf "%-68s\r\n", sprintf("needle %07d", i) }' >"$c/DENSE.TXT"
for ((i = 0; i < 40; i++)); do printf 'C:\\DENSE.TXT\r\n'; done >"$c/LIST.DAT"
for ((i = 1; i <= 60; i++)); do printf '%-68s\r\n' "Entry $i: the total of this line is $((i * 7))"; done >"$c/LEDGER.TXT"

scale="${E2E_TIME_SCALE:-1}"
pause() { sleep "$(awk -v s="$1" -v k="$scale" 'BEGIN { print s * k }')"; }
sifter="$SIFTER_BIN_DIR/sifter"
sifterp="$SIFTER_BIN_DIR/sifterp"
field() { e2e_keys -l -- "$1"; e2e_keys Enter; pause 0.3; }

# sized COLUMNS ROWS COMMAND: a fresh terminal of that size, drive C: set, running COMMAND.
sized() {
    e2e_sized "$c" "$1" "$2"
    pause 0.3
    e2e_keys -l "$3"
    e2e_keys Enter
}
resize() { tmux -L "$E2E_SOCKET" resize-window -t "$E2E_SESSION" -x "$1" -y "$2"; }
pane_tty() { tmux -L "$E2E_SOCKET" display -p -t "$E2E_SESSION" '#{pane_tty}'; }
alternate_on() { [ "$(tmux -L "$E2E_SOCKET" display -p -t "$E2E_SESSION" '#{alternate_on}')" = 1 ]; }
# state NAME: the process state (R, S, T...) of the program NAME on the pane's terminal, if any.
state() {
    local pid
    pid="$(pgrep -t "$(pane_tty | sed 's,^/dev/,,')" -x "$1" | head -n 1)"
    [ -n "$pid" ] && ps -o stat= -p "$pid" | cut -c1
}
# stopped NAME / running NAME: waits until the program is stopped, or runs again; false if never.
stopped() {
    local k
    for ((k = 0; k < 100 * scale; k++)); do
        [ "$(state "$1")" = T ] && return 0
        sleep 0.05
    done
    return 1
}
running() {
    local k now
    for ((k = 0; k < 100 * scale; k++)); do
        now="$(state "$1")"
        [ -n "$now" ] && [ "$now" != T ] && return 0
        sleep 0.05
    done
    return 1
}
# modes_kept WHAT: the terminal's line discipline is as the shell left it, while a program runs
# (read from outside; at its prompt the shell's line editor has modes of its own).
kModes='-(icanon|echo|isig|icrnl|ixon|iexten|opost)'
modes_kept() {
    local modes
    modes="$(stty -a -F "$(pane_tty)")"
    if grep -qE -- "(^| )$kModes( |;|\$)" <<<"$modes"; then
        e2e_fail "$1: the terminal's modes were changed: $(grep -oE -- "$kModes" <<<"$modes" | tr '\n' ' ')"
    fi
}
# shell_modes_kept WHAT: the modes a command the shell runs gets.
shell_modes_kept() {
    e2e_keys -l "clear; echo \"mo\"\"des=\$(stty -a | grep -oE -- '(^| )$kModes( |;|\$)' | tr -d '\n')=\""
    e2e_keys Enter
    e2e_wait_for "modes=" 5
    e2e_screen | grep -qxF "modes==" || e2e_fail "$1: a command gets the modes $(e2e_screen | grep -F 'modes=')"
}
status() { e2e_keys -l "echo \"r\"\"c=\$?\""; e2e_keys Enter; }

# --- Output to a pipe: the terminal is left alone ----------------------------------------------
# A pipe nobody reads: the program blocks on it with the terminal in the shell's modes, reads no
# key (Esc does not end it) and still ends at Ctrl+C.
sized 80 25 "$sifter 'C:\\BIG.DAT' '\"needle\"' | sleep 600"
pause 1
[ "$(state sifter)" != "" ] || e2e_fail "sifter did not start"
modes_kept "sifter | sleep"
e2e_keys Escape
pause 1
[ "$(state sifter)" != "" ] || e2e_fail "sifter read Esc from the terminal while writing to a pipe"
e2e_keys C-c
for ((k = 0; k < 50 * scale; k++)); do
    [ -z "$(state sifter)" ] && break
    sleep 0.1
done
[ -z "$(state sifter)" ] || e2e_fail "sifter did not end at Ctrl+C"
shell_modes_kept "after Ctrl+C"

# A pager that saves the terminal's modes when it starts, and puts them back when it quits.
if command -v less >/dev/null; then
    sized 80 25 "$sifter 'C:\\LEDGER.TXT' '\"total\"' | (sleep 0.3; exec less)"
    e2e_wait_for "Entry 1:"
    e2e_keys G
    e2e_wait_for "Entry 60:"
    e2e_keys q
    pause 0.5
    shell_modes_kept "after less"
fi

# --- Ctrl+Z, fg and a resize in any order ------------------------------------------------------
# While the report streams through SIFTERP's screen; afterwards the shell's screen holds nothing
# the program drew (report rows, row 25's keys and prompts, the form).
shell_lines_only() {
    alternate_on && e2e_fail "$1: the alternate screen is still on"
    local foreign
    foreign="$(e2e_screen | grep -E 'needle [0-9]|Entry [0-9]|FILE: C:|ESC - Quit|Press any key|Search another|TEXT SEARCH PROGRAM|ENTER TEXT|[║═╔╗╚╝─]' || true)"
    [ -z "$foreign" ] || e2e_fail "$1: the shell's screen holds the program's rows: $(head -n 3 <<<"$foreign")"
}
leave_sifterp() {  # Esc in the search, N at the question, and the status it ended with
    e2e_keys Escape
    e2e_wait_for "Search another? (Y/N)"
    e2e_keys n
    pause 0.5
    status
    e2e_wait_for "rc=0"
}
for order in "stop fg" "stop fg resize" "resize stop fg" "stop resize fg" "stop fg stop resize fg"; do
    sized 80 24 "$sifterp"
    e2e_wait_for "ENTER TEXT TO SEARCH FOR:"
    field needle; field n; field '-C:\LIST.DAT'
    e2e_wait_for "COPY FILE:" 20
    field n
    e2e_wait_for "needle 00" 20
    for step in $order; do
        case "$step" in
            stop)
                e2e_keys C-z
                stopped sifterp || e2e_fail "$order: Ctrl+Z did not stop it"
                ;;
            fg)
                e2e_keys -l "fg"
                e2e_keys Enter
                running sifterp || e2e_fail "$order: fg did not bring it back"
                pause 0.7
                ;;
            resize)
                resize 120 40
                pause 0.7
                ;;
        esac
    done
    pause 0.5
    leave_sifterp
    shell_lines_only "$order"
done

# At a pause the screen stands still: after fg it is all there again, at the size the terminal has
# then (120x40: rows 1-24 at the top, row 25 on the last row).
sized 80 24 "$sifterp"
e2e_wait_for "ENTER TEXT TO SEARCH FOR:"
field total; field p; field 'C:\LEDGER.TXT'
e2e_wait_for "COPY FILE:" 20
field n
e2e_wait_for "Press any key to continue"
e2e_expect_row 23 "Entry 19:"
e2e_keys C-z
stopped sifterp || e2e_fail "Ctrl+Z at the page pause did not stop it"
resize 120 40
pause 0.3
e2e_keys -l "fg"
e2e_keys Enter
e2e_expect_row 40 "Press any key to continue"
e2e_expect_row 23 "Entry 19:"
e2e_expect_row 2 "FILE: C:\\LEDGER.TXT"
[ -z "$(e2e_row 24)" ] || e2e_fail "row 24 of the terminal is not blank: $(e2e_row 24)"
leave_sifterp
shell_lines_only "a stop at the page pause"

# SIFTER on the terminal's own screen: row 25 cleared at the end, however it was stopped.
sized 80 24 "$sifter 'C:\\BIG.DAT' '\"needle\"'"
e2e_wait_for "needle 00"
e2e_keys C-z
stopped sifter || e2e_fail "Ctrl+Z did not stop SIFTER"
resize 120 40
e2e_keys -l "fg"
e2e_keys Enter
e2e_wait_for "ESC - Quit"
e2e_keys Escape
pause 0.5
status
e2e_wait_for "rc=0"
! e2e_screen | grep -qF "ESC - Quit" || e2e_fail "SIFTER's row 25 is left on the shell's screen"

# --- Ctrl+Z and fg from a subshell and from a script, many times -------------------------------
# The shell takes the terminal back as soon as the subshell has stopped, while the program may
# still be giving it back.
stops() {  # NAME COUNT: Ctrl+Z and fg COUNT times; the program NAME must run again each time
    local i
    for ((i = 1; i <= $2; i++)); do
        e2e_keys C-z
        stopped "$1" || e2e_fail "Ctrl+Z $i: $1 did not stop"
        e2e_keys -l "fg"
        e2e_keys Enter
        running "$1" || e2e_fail "fg $i: $1 stays stopped"
    done
}
printf '%s\n' "$sifter 'C:\\BIG.DAT' '\"needle\"'" 'echo "r""c=$?"' >"$E2E_WORK/search.sh"

sized 80 25 "( $sifter 'C:\\BIG.DAT' '\"needle\"'; true )"
e2e_wait_for "needle 00"
stops sifter 25
e2e_keys Escape
pause 0.5
status
e2e_wait_for "rc=0"

sized 80 25 "bash $E2E_WORK/search.sh"
e2e_wait_for "needle 00"
stops sifter 15
e2e_keys Escape
e2e_wait_for "rc=0"

sized 80 25 "( $sifterp; true )"
e2e_wait_for "ENTER TEXT TO SEARCH FOR:"
stops sifterp 10
e2e_expect_row 9 "ENTER TEXT TO SEARCH FOR:"
e2e_keys -l "Q"
e2e_keys Enter
pause 0.5
status
e2e_wait_for "rc=0"
shell_lines_only "SIFTERP stopped in a subshell"

e2e_pass
