#!/usr/bin/env bash
# SIFTER's report reaches the terminal's scrollback as a line-mode program's output does: every
# line once and in order, after what the terminal showed before (which is scrolled away, never
# erased), and nothing of row 25. At 80x24 a page pause shows the whole page. SIFTERP keeps the
# alternate screen, so nothing of it is left in the scrollback.
source "$(dirname "$0")/lib.sh"

c="$E2E_WORK/c"
mkdir -p "$c"
# 100 files with one match each: five report lines a file (the header's four and the block).
for ((i = 1; i <= 100; i++)); do
    printf 'line one\r\nthe needle %03d is here\r\nline three\r\n' "$i" >"$c/F$(printf %03d "$i").TXT"
done

scale="${E2E_TIME_SCALE:-1}"

# sized COLUMNS ROWS: a fresh terminal of that size with a long history, drive C: set, and 30
# numbered lines on it before anything runs.
sized() {
    e2e_sized "$c" "$1" "$2"
    tmux -L "$E2E_SOCKET" set-option -t "$E2E_SESSION" history-limit 10000 >/dev/null
    e2e_keys -l 'for i in $(seq 30); do echo "before-$i"; done'
    e2e_keys Enter
    e2e_wait_for "before-30"
}
run() { e2e_keys -l "$1; echo \"r\"\"c=\$?\""; e2e_keys Enter; }
# everything: the scrollback and the screen, one line each.
everything() { tmux -L "$E2E_SOCKET" capture-pane -p -S - -t "$E2E_SESSION"; }

# check_all_once LABEL: the 30 lines and every report line stand once each, in order.
check_all_once() {
    local all expected got
    all="$(everything)"
    expected="$( (seq 30 | sed 's/^/before-/'; seq -f 'the needle %03g is here' 100))"
    got="$(grep -oE '^before-[0-9]+$|the needle [0-9]+ is here' <<<"$all")"
    [ "$got" = "$expected" ] ||
        e2e_fail "$1: the scrollback and the screen hold, of the 130 lines: $(diff <(echo "$expected") <(echo "$got") | head -n 8)"
    [ "$(grep -c '^FILE: C:\\F' <<<"$all")" = 100 ] || e2e_fail "$1: not every header"
    ! grep -qE 'ESC - Quit|Press any key' <<<"$all" || e2e_fail "$1: row 25 went into the scrollback"
}

# Without a pause, in the terminals people have.
for size in "80 24" "80 25" "120 40"; do
    sized $size
    run "$SIFTER_BIN_DIR/sifter 'C:\\*.TXT \"needle\"'"
    e2e_wait_for "rc=0" 20
    check_all_once "$size"
done

# The page pause at 80x24: the prompt on the last row, the whole page above it; over the pauses
# and the end every report line has been on the screen, and afterwards the scrollback holds
# them all.
sized 80 24
run "$SIFTER_BIN_DIR/sifter 'C:\\*.TXT \"needle\" -p'"
seen=""
for ((page = 1; page <= 40; page++)); do
    for ((i = 0; i < 100 * scale; i++)); do
        screen="$(e2e_screen)"
        grep -q "Press any key to continue\|rc=" <<<"$screen" && break
        sleep 0.1
    done
    seen+="$(grep -oE 'the needle [0-9]+' <<<"$screen")"$'\n'
    grep -q "rc=" <<<"$screen" && break  # the last page stays on the screen after the end
    [[ "$(sed -n 24p <<<"$screen")" == *"Press any key to continue"* ]] || e2e_fail "page $page: no prompt on the last row"
    e2e_keys Space
    # The Space is taken once the screen is no longer this page.
    for ((i = 0; i < 100 * scale; i++)); do
        [[ "$(e2e_screen)" == "$screen" ]] || break
        sleep 0.05
    done
done
missing="$(comm -23 <(seq -f 'the needle %03g' 100) <(sort -u <<<"$seen"))"
[ -z "$missing" ] || e2e_fail "never on the screen at a pause: $(tr '\n' ' ' <<<"$missing")"
e2e_wait_for "rc=0" 20
check_all_once "-p at 80x24"

# SIFTERP on the alternate screen: the lines before it are back afterwards, and no line of its
# report is in the scrollback.
sized 80 24
run "$SIFTER_BIN_DIR/sifterp"
e2e_wait_for "ENTER TEXT TO SEARCH FOR:"
[ "$(tmux -L "$E2E_SOCKET" display -p -t "$E2E_SESSION" '#{alternate_on}')" = 1 ] ||
    e2e_fail "sifterp is not on the alternate screen"
e2e_form needle n 'C:\*.TXT' n
e2e_wait_for "Search another? (Y/N)" 20
e2e_keys n
e2e_wait_for "rc=0"
all="$(everything)"
! grep -q "the needle" <<<"$all" || e2e_fail "sifterp's report is in the scrollback"
[ "$(grep -c '^before-' <<<"$all")" = 30 ] || e2e_fail "the lines before sifterp are not all there"

e2e_pass
