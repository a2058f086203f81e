#!/usr/bin/env bash
# SIFTER's report into a pipe while standard error is the terminal: unasked, nothing but the
# diagnostics comes there (a pager that reads the pipe owns that terminal). With
# SIFTER_PROGRESS=on one line there says how far the search has come (files, bytes, the current
# file), redrawn at most ten times a second and erased at the end; standard output is the same as
# without it, and a standard error that is no terminal gets nothing. With the report on the
# terminal itself, the screen's activity indicator shows the search going on.
source "$(dirname "$0")/lib.sh"

c="$E2E_WORK/c"
mkdir -p "$c"
# A search that takes a few seconds: a large file without a match, listed many times, and touched
# all along, so that each listing searches it afresh (a file unchanged since its last search is
# taken from what that search found); on the program's thread alone (SIFTER_THREADS=0), so that
# a fast machine still takes long enough for the line to be seen.
truncate -s 512M "$c/BIG.DAT"
(while :; do touch "$c/BIG.DAT"; sleep 0.02; done) &
toucher=$!
trap 'kill $toucher 2>/dev/null; e2e_cleanup' EXIT
printf 'the needle\r\n' >"$c/SMALL.TXT"
for ((i = 0; i < 8; i++)); do
    printf 'C:\\BIG.DAT\r\nC:\\BIG.DAT\r\nC:\\BIG.DAT\r\nC:\\BIG.DAT\r\nC:\\SMALL.TXT\r\n'
done >"$c/LIST.DAT"

raw="$E2E_WORK/raw.bin"
e2e_start "$c" "true"

# Unasked: a pipe on standard output leaves the terminal to its reader. The diagnostics still
# come (a link out of the drive, passed over), the progress line never.
ln -s /etc/hostname "$c/OUT.LNK"
cp "$c/LIST.DAT" "$c/UNASKED.DAT"
printf 'C:\\*.LNK\r\n' >>"$c/UNASKED.DAT"
tmux -L "$E2E_SOCKET" pipe-pane -t "$E2E_SESSION" -o "cat >>$raw"
e2e_keys -l "SIFTER_DRIVE_C=$c $SIFTER_BIN_DIR/sifter '-C:\\UNASKED.DAT \"needle\"' | cat >$E2E_WORK/unasked.txt; echo \"r\"\"c=\${PIPESTATUS[0]}\""
e2e_keys Enter
e2e_wait_for "rc=2" 60
tmux -L "$E2E_SOCKET" pipe-pane -t "$E2E_SESSION"
grep -qa 'sifter: cannot read C:\\OUT.LNK' "$raw" || e2e_fail "the diagnostic did not reach the terminal"
! grep -qa "searched " "$raw" || e2e_fail "a progress line drawn over the pipe's reader"
[ "$(grep -c 'the needle' "$E2E_WORK/unasked.txt")" = 8 ] || e2e_fail "not every match in the piped report"
rm "$c/OUT.LNK"

# Asked for.
: >"$raw"
e2e_keys -l "clear"
e2e_keys Enter
tmux -L "$E2E_SOCKET" pipe-pane -t "$E2E_SESSION" -o "cat >>$raw"
e2e_keys -l "start=\$(date +%s%N); SIFTER_PROGRESS=on SIFTER_THREADS=0 SIFTER_DRIVE_C=$c $SIFTER_BIN_DIR/sifter '-C:\\LIST.DAT \"needle\"' | cat >$E2E_WORK/out.txt; echo \"r\"\"c=\$? ms=\$(( (\$(date +%s%N) - start) / 1000000 ))\""
e2e_keys Enter
e2e_wait_for "searched " 20
e2e_screen | grep -qE 'searched [0-9]+ files?, [0-9.]+ (bytes|KiB|MiB|GiB)(: C:\\(BIG.DAT|SMALL.TXT))?' ||
    e2e_fail "the progress line does not say what it should"
e2e_wait_for "rc=0" 60
tmux -L "$E2E_SOCKET" pipe-pane -t "$E2E_SESSION"
! e2e_screen | grep -q "searched " || e2e_fail "the progress line was not erased"
ms="$(e2e_screen | grep -oE 'ms=[0-9]+' | cut -d= -f2)"
draws="$(grep -ao 'searched ' "$raw" | wc -l)"
# At most ten a second (the first comes a tenth of a second in at the soonest).
[ "$draws" -ge 1 ] && [ "$draws" -le $((ms / 100 + 1)) ] ||
    e2e_fail "$draws progress lines in $ms ms"
! grep -qa "searched " "$E2E_WORK/out.txt" || e2e_fail "the progress line reached standard output"

# Standard output is what it is without a terminal on standard error, and such a standard error
# gets nothing.
(cd "$c" && SIFTER_PROGRESS=on SIFTER_THREADS=0 SIFTER_DRIVE_C="$c" "$SIFTER_BIN_DIR/sifter" '-C:\LIST.DAT "needle"' \
    >"$E2E_WORK/alone.txt" 2>"$E2E_WORK/err.txt") || true
cmp -s "$E2E_WORK/out.txt" "$E2E_WORK/alone.txt" || e2e_fail "standard output differs with the progress line"
[ ! -s "$E2E_WORK/err.txt" ] || e2e_fail "standard error that is a file got: $(head -c 200 "$E2E_WORK/err.txt")"
[ "$(grep -c 'the needle' "$E2E_WORK/out.txt")" = 8 ] || e2e_fail "not every match in the report"

# Output to the terminal itself: no progress line, asked for or not; the screen's activity
# indicator (the two half blocks on row 25) shows the search going on.
: >"$raw"
tmux -L "$E2E_SOCKET" pipe-pane -t "$E2E_SESSION" -o "cat >>$raw"
e2e_keys -l "clear; SIFTER_PROGRESS=on SIFTER_THREADS=0 SIFTER_DRIVE_C=$c $SIFTER_BIN_DIR/sifter '-C:\\LIST.DAT \"needle\"'; echo \"r\"\"c=\$?\""
e2e_keys Enter
e2e_wait_for "rc=0" 60
tmux -L "$E2E_SOCKET" pipe-pane -t "$E2E_SESSION"
! grep -qa "searched " "$raw" || e2e_fail "a progress line beside the screen"
grep -qa $'\xe2\x96\x80' "$raw" && grep -qa $'\xe2\x96\x84' "$raw" ||
    e2e_fail "no activity indicator on the screen"

# A value the setting does not know stops the program before it searches.
err="$(cd "$c" && SIFTER_PROGRESS=yes SIFTER_DRIVE_C="$c" "$SIFTER_BIN_DIR/sifter" \
    'C:\SMALL.TXT "needle"' 2>&1 >/dev/null)" && status=0 || status=$?
[ "$status" = 2 ] && [ "$err" = 'sifter: SIFTER_PROGRESS="yes": unknown value; accepted values: on, off (default off)' ] ||
    e2e_fail "SIFTER_PROGRESS=yes gave status $status and: $err"

e2e_pass
