#!/usr/bin/env bash
# Both programs in the terminals people have, as a person sees them: 80x24 (row 25 on the last
# row; of rows 1-24 the one not shown is row 24 while nothing stands on it, as at a page pause,
# and row 1 once it is in use), 120x40 (rows 1-24 at the top, row 25 at the bottom), LC_ALL=C
# (nothing but ASCII reaches the terminal), too small a terminal, TERM=dumb, and output that is
# not a terminal (no pause waits for a key nobody can see); the frames' lines in terminals whose
# line-drawing set must first be set up (tmux, screen), before and after a stop and a resize.
source "$(dirname "$0")/lib.sh"

c="$E2E_WORK/c"
mkdir -p "$c"
# 60 lines of 68 characters and CR LF: every 70-byte block holds one line and one match. The
# first line holds a code page 437 letter (81h, u with diaeresis) and lines (C4h, CDh).
{
    printf '%-68s\r\n' "$(printf 'Entry 1: M\x81ller total \xc4\xcd')"
    for ((i = 2; i <= 60; i++)); do printf '%-68s\r\n' "Entry $i: the total of this line is $((i * 7))"; done
} >"$c/LEDGER.TXT"

scale="${E2E_TIME_SCALE:-1}"
pause() { sleep "$(awk -v s="$1" -v k="$scale" 'BEGIN { print s * k }')"; }

# sized COLUMNS ROWS COMMAND [ENVIRONMENT]: a fresh terminal of that size (TERM=xterm-256color,
# LANG=C.UTF-8 unless ENVIRONMENT says otherwise) with drive C: set, running COMMAND and then
# echoing its exit status as rc=N.
sized() {
    e2e_sized "$c" "$1" "$2" "${4:-}"
    pause 0.3
    e2e_keys -l "$3; echo \"r\"\"c=\$?\""
    e2e_keys Enter
}

sifter="$SIFTER_BIN_DIR/sifter"
sifterp="$SIFTER_BIN_DIR/sifterp"
field() { e2e_keys -l -- "$1"; e2e_keys Enter; }
no_screen() { ! e2e_screen | grep -qF -- "$1" || e2e_fail "the screen still shows: $1"; }

# --- 80x24 -----------------------------------------------------------------------------------
# SIFTER's page pause: the prompt on the last row, the whole page above it (the page waits with
# the cursor on the empty row 24, which is the row not shown).
sized 80 24 "$sifter 'C:\\LEDGER.TXT' '\"total\"' -p"
e2e_wait_for "Press any key to continue"
e2e_expect_row 24 "Press any key to continue      ESC to Quit"
e2e_expect_row 1 "────────"                       # screen row 1
e2e_expect_row 2 "FILE: C:\\LEDGER.TXT"
e2e_expect_row 23 "Entry 19: the total"
e2e_keys Space
e2e_wait_for "Entry 42:"
e2e_expect_row 1 "Entry 20: the total"            # drawn on screen row 1, and shown
e2e_expect_row 23 "Entry 42: the total"
e2e_expect_row 24 "Press any key to continue"
e2e_keys Escape
e2e_wait_for "rc=0"
no_screen "Press any key"

# SIFTERP: the form, a page pause and "Search another?", all on 24 rows.
sized 80 24 "$sifterp"
e2e_wait_for "ENTER TEXT TO SEARCH FOR:"
# The form leaves row 24 empty: it stands where it does on 25 rows.
e2e_expect_row 6 "** SIFTERP - TEXT SEARCH PROGRAM **"
e2e_expect_row 21 "Enter Data,  Press <ENTER>"
[[ "$(e2e_row 3)" == *"╔══"*"╗"* ]] || e2e_fail "the outer frame is not on row 3"
field total; field p; field 'C:\LEDGER.TXT'
e2e_wait_for "COPY FILE:" 20
field n
e2e_wait_for "Press any key to continue" 20
e2e_expect_row 24 "Press any key to continue"
e2e_keys Space
e2e_wait_for "Press any key to continue" 20
e2e_keys Space
e2e_wait_for "Search another? (Y/N)" 20
e2e_expect_row 24 "Search another? (Y/N)"
e2e_keys n
e2e_wait_for "rc=0"

# --- 120x40 ----------------------------------------------------------------------------------
sized 120 40 "$sifter 'C:\\LEDGER.TXT' '\"total\"' -p"
e2e_wait_for "Press any key to continue"
e2e_expect_row 40 "Press any key to continue"
e2e_expect_row 2 "FILE: C:\\LEDGER.TXT"
e2e_expect_row 23 "Entry 19: the total"
[ -z "$(e2e_row 30 | tr -d ' ')" ] || e2e_fail "the rows between the page and its prompt are not blank"
e2e_keys Escape
e2e_wait_for "rc=0"
no_screen "Press any key"

sized 120 40 "$sifterp"
e2e_wait_for "ENTER TEXT TO SEARCH FOR:"
e2e_expect_row 6 "** SIFTERP - TEXT SEARCH PROGRAM **"
# The frame stands where it does on 80 columns, columns 5-76.
[[ "$(e2e_row 3)" == "    ╔══"*"═╗" && "$(e2e_row 3 | wc -m)" = 77 ]] ||
    e2e_fail "the form is not at the left: '$(e2e_row 3)'"
field total; field n; field 'C:\LEDGER.TXT'
e2e_wait_for "COPY FILE:" 20
field n
e2e_wait_for "Search another? (Y/N)" 20
e2e_expect_row 40 "Search another? (Y/N)"
# A resize while it waits draws the screen anew for the new size.
tmux -L "$E2E_SOCKET" resize-window -t "$E2E_SESSION" -x 100 -y 30
e2e_expect_row 30 "Search another? (Y/N)"
e2e_keys n
e2e_wait_for "rc=0"

# --- Too small, TERM=dumb, output to a file ---------------------------------------------------
sized 70 20 "$sifterp 2>$E2E_WORK/err.txt"
e2e_wait_for "rc=1"
[ "$(wc -l <"$E2E_WORK/err.txt")" = 1 ] || e2e_fail "not one line: $(cat "$E2E_WORK/err.txt")"
grep -qF "sifterp: the terminal is 70x20; it needs at least 80x24." "$E2E_WORK/err.txt" ||
    e2e_fail "the refusal says: $(cat "$E2E_WORK/err.txt")"

sized 80 25 "TERM=dumb $sifterp 2>$E2E_WORK/err.txt"
e2e_wait_for "rc=1"
grep -qxF "sifterp: the terminal (TERM=dumb) cannot place its cursor." "$E2E_WORK/err.txt" ||
    e2e_fail "the refusal says: $(cat "$E2E_WORK/err.txt")"

status=0
"$sifterp" >"$E2E_WORK/out.txt" 2>"$E2E_WORK/err.txt" </dev/null || status=$?
[ "$status" = 1 ] || e2e_fail "sifterp > file: status $status"
[ ! -s "$E2E_WORK/out.txt" ] || e2e_fail "sifterp drew into the file"
grep -qxF "sifterp: standard output is not a terminal." "$E2E_WORK/err.txt" ||
    e2e_fail "the refusal says: $(cat "$E2E_WORK/err.txt")"

# Output to a file or a pipe: neither pause waits (no key could come from /dev/null: a wait would
# end the program as Ctrl+C does), the report is whole and plain UTF-8.
for option in -p -tp; do
    status=0
    SIFTER_DRIVE_C="$c" "$sifter" 'C:\LEDGER.TXT' '"total"' "$option" </dev/null \
        >"$E2E_WORK/out.txt" 2>&1 || status=$?
    [ "$status" = 0 ] || e2e_fail "sifter $option > file: status $status"
    [ "$(grep -c 'Entry [0-9]*: ' "$E2E_WORK/out.txt")" = 60 ] || e2e_fail "sifter $option > file: not every line"
    ! grep -q $'\e' "$E2E_WORK/out.txt" || e2e_fail "sifter $option > file: escape sequences"
    ! grep -q "Press any key\|Next Match" "$E2E_WORK/out.txt" || e2e_fail "sifter $option > file: a prompt"
    grep -qF "Müller" "$E2E_WORK/out.txt" || e2e_fail "sifter $option > file: not UTF-8"
done
# In a terminal, through a pipe: nothing waits either.
sized 80 25 "$sifter 'C:\\LEDGER.TXT' '\"total\"' -p | tail -n 1"
e2e_wait_for "rc=0"
e2e_wait_for "Entry 60: the total"

# --- NO_COLOR: no colour, the highlight in bold -------------------------------------------------
sized 80 25 "$sifter 'C:\\LEDGER.TXT' '\"total\"' -p" "NO_COLOR=1"
e2e_wait_for "Press any key to continue"
ESC=$'\e'
e2e_expect_colours 5 "${ESC}[1mtotal"
e2e_expect_colours 25 "${ESC}[1mPress any key"
! e2e_screen_colours | grep -qE "${ESC}\[([0-9;]*;)?(3[0-8]|4[0-8]|9[0-7]|10[0-7])[;m]" ||
    e2e_fail "colours sent: $(e2e_screen_colours | grep -oE "${ESC}\[[0-9;]*m" | sort -u | tr '\n' ' ')"
e2e_keys Escape
e2e_wait_for "rc=0"

# --- LC_ALL=C: nothing but ASCII reaches the terminal ----------------------------------------
raw="$E2E_WORK/raw.bin"
sized 80 25 "true" "LC_ALL=C"
e2e_wait_for "rc=0"
tmux -L "$E2E_SOCKET" pipe-pane -t "$E2E_SESSION" -o "cat >>$raw"
e2e_keys -l "$sifterp; echo \"r\"\"c=\$?\""
e2e_keys Enter
e2e_wait_for "ENTER TEXT TO SEARCH FOR:"
e2e_expect_row 6 "** SIFTERP - TEXT SEARCH PROGRAM **"
field total; field t; field 'C:\LEDGER.TXT'
e2e_wait_for "COPY FILE:" 20
field n
e2e_wait_for "<ENTER> Next Match" 20
e2e_expect_row 5 "Entry 1: Muller total"      # the letter as its ASCII look-alike
e2e_keys Escape
e2e_wait_for "Search another? (Y/N)" 20
e2e_keys n
e2e_wait_for "rc=0"
e2e_keys -l "clear; $sifter 'C:\\LEDGER.TXT' '\"total\"'; echo \"r\"\"c=\$?\""
e2e_keys Enter
e2e_wait_for "Entry 60: the total"
e2e_wait_for "rc=0"
tmux -L "$E2E_SOCKET" pipe-pane -t "$E2E_SESSION"
[ -s "$raw" ] || e2e_fail "nothing captured"
grep -qF "TEXT SEARCH PROGRAM" "$raw" || e2e_fail "the capture lacks the form"
if LC_ALL=C grep -q '[^ -~[:cntrl:]]' "$raw"; then
    e2e_fail "bytes outside ASCII reached the terminal: $(LC_ALL=C grep -ao '[^ -~[:cntrl:]]' "$raw" | head -n 5 | od -An -tx1 | head -n 2)"
fi

# --- Line drawing as the terminal's description says ------------------------------------------
# tmux's and screen's descriptions set the line-drawing set up (enacs) before the alternate set is
# entered (smacs): without it the frame shows as lqqqk and x. Drawn again after Ctrl+Z and fg, and
# after a resize; in UTF-8 the lines are characters of their own.
SO=$'\016'
frame_drawn() {  # LOCALE WHEN: row 3 shows the frame's top line
    local i row
    for ((i = 0; i < 50 * scale; i++)); do
        if [ "$1" = C ]; then
            row="$(e2e_screen_colours | sed -n 3p)"
            [[ "$row" == *"${SO}lqqqq"* ]] && return 0
        else
            row="$(e2e_row 3)"
            [[ "$row" == *"╔════"* ]] && return 0
        fi
        sleep 0.1
    done
    e2e_fail "TERM=$term LC_ALL=$1, $2: the frame's top line is '$(cat -v <<<"$row")'"
}
for term in tmux-256color screen-256color; do
    infocmp "$term" >/dev/null 2>&1 || { echo "no terminfo for $term: not checked"; continue; }
    for locale in C C.UTF-8; do
        e2e_sized "$c" 80 25 "TERM=$term LC_ALL=$locale"
        pause 0.3
        e2e_keys -l "$sifterp"
        e2e_keys Enter
        e2e_wait_for "ENTER TEXT TO SEARCH FOR:"
        frame_drawn "$locale" "at the start"
        e2e_keys C-z
        e2e_wait_for "Stopped"
        e2e_keys -l "fg"
        e2e_keys Enter
        frame_drawn "$locale" "after Ctrl+Z and fg"
        tmux -L "$E2E_SOCKET" resize-window -t "$E2E_SESSION" -x 100 -y 30
        pause 0.5
        frame_drawn "$locale" "after a resize"
        field q
        pause 0.5
        e2e_keys -l "echo \"r\"\"c=\$?\""
        e2e_keys Enter
        e2e_wait_for "rc=0"
    done
    # SIFTER's rule above a file's header.
    e2e_sized "$c" 80 25 "TERM=$term LC_ALL=C"
    pause 0.3
    e2e_keys -l "clear; $sifter 'C:\\LEDGER.TXT' '\"Entry 1:\"'"
    e2e_keys Enter
    e2e_wait_for "FILE: C:\\LEDGER.TXT"
    e2e_screen_colours | sed -n 1p | grep -qF "${SO}qqqq" ||
        e2e_fail "TERM=$term LC_ALL=C: SIFTER's rule is '$(e2e_screen_colours | sed -n 1p | cat -v)'"
done

e2e_pass
