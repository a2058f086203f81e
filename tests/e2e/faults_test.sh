#!/usr/bin/env bash
# What SIFTER does with odd things on its disks: FIFOs and devices, a full disk, a huge sparse
# file, symbolic-link loops, search files of a million entries or a 1 MiB line, names that are not
# UTF-8; standard output that takes nothing, closed descriptors, a file size limit. Each row is one fault with its expected message and end (exit status); a row that hangs
# fails.
source "$(dirname "$0")/faults_lib.sh"

# ---------------------------------------------------------------------------------------------
# FIFOs and devices are never opened, so nothing blocks or reads without end.

fresh
printf 'a needle here\r\n' >"$c/A.TXT"
mkfifo "$c/PIPE.TXT"
ln -s /dev/zero "$c/ZERO.TXT"
ln -s /dev/null "$c/NULL.TXT"
printf 'C:\\PIPE.TXT\r\nC:\\ZERO.TXT\r\nC:\\A.TXT\r\n' >"$c/LIST.DAT"

run "$c" -- "$sifter" 'C:\*.TXT' '"needle"'
check "FIFO and devices matched by a pattern: passed over" 0 \
    "+FILE: C:\\A.TXT" "-FILE: C:\\PIPE.TXT" "-FILE: C:\\ZERO.TXT" "-FILE: C:\\NULL.TXT"
run "$c" -- "$sifter" 'C:\PIPE.TXT' '"needle"'
check "FIFO as the place: not a file" 2 "+C:\\PIPE.TXT DOES NOT EXIST OR IS NOT A FILE"
run "$c" -- "$sifter" 'C:\ZERO.TXT' '"needle"'
check "device as the place: not a file" 2 "+C:\\ZERO.TXT DOES NOT EXIST OR IS NOT A FILE"
run "$c" -- "$sifter" '-C:\LIST.DAT' '"needle"'
check "FIFO and device as search-file entries: reported missing" 0 \
    "+C:\\PIPE.TXT DOES NOT EXIST OR IS NOT A FILE" "+C:\\ZERO.TXT DOES NOT EXIST OR IS NOT A FILE" \
    "+FILE: C:\\A.TXT"
# A device or FIFO as the search file: with the screen on, the message and the end; with the
# screen off there is no test, the open fails and the first read ends the run: nothing on the
# screen, nothing in the copy file, the one line on standard error (for the device, reached by a
# link out of the drive, that it leads out).
for name in ZERO PIPE; do
    run "$c" -- "$sifter" "-C:\\$name.TXT" '"needle"'
    check "$name.TXT as the search file: not a file" 2 \
        "screen:C:\\$name.TXT DOES NOT EXIST OR IS NOT A FILE - PLEASE CHECK"
    rm -f "$c/OUT.TXT"
    why="not an ordinary file"
    [ "$name" = ZERO ] && why="a symbolic link leads out of drive C: (to /dev/zero); links are followed only inside their drive: map another drive to search there (SIFTER_DRIVE_D=/dev)"
    run "$c" -- "$sifter" "-C:\\$name.TXT" '"needle"' '//C:\OUT.TXT'
    check "$name.TXT as the search file, screen off: the open fails, silent end" 2 "screen:" \
        "stderr:sifter: cannot read C:\\$name.TXT ($c/$name.TXT): $why" \
        "file:$c/OUT.TXT:count=0:"
done
for walker in lister walk; do
    env=()
    [ "$walker" = walk ] && env=("SIFTER_PATH=C:\\")
    run "$c" "${env[@]}" -- "$sifter" 'C:\*.TXT' -r '"needle"'
    check "FIFO and devices below a -r place ($walker): passed over" 0 "+FILE: C:\\A.TXT" \
        "-FILE: C:\\PIPE.TXT" "-FILE: C:\\ZERO.TXT" "nothing-left:$c"
done
run "$c" -- "$sifter" 'C:\A.TXT' '"needle"' '/C:\PIPE.TXT'
check "FIFO as the copy file: the trap ends the run silently" 2 "-FILE:"

# ---------------------------------------------------------------------------------------------
# A full disk. The copy file on /dev/full (drive F: mapped to /dev) is refused at its open; a
# real full file system (a tiny tmpfs, when this machine lets us mount one) fails the writes.

fresh
printf 'a needle here\r\n' >"$c/A.TXT"
run "$c" "SIFTER_DRIVE_F=/dev" -- "$sifter" 'C:\A.TXT' '"needle"' '/F:\FULL'
check "copy file on /dev/full: the trap ends the run silently" 2 "-FILE:"

full="$E2E_WORK/full"
mkdir -p "$full"
if mount -t tmpfs -o size=64k tmpfs "$full" 2>/dev/null; then
    trap 'umount "$full" 2>/dev/null || true; e2e_cleanup' EXIT
    head -c 60000 /dev/zero >"$full/FILLER" 2>/dev/null || true
    for ((i = 0; i < 3000; i++)); do printf 'needle %-60s\r\n' "$i"; done >"$c/MANY.TXT"
    run "$c" "SIFTER_DRIVE_F=$full" -- "$sifter" 'C:\MANY.TXT' '"needle"' '/F:\COPY.TXT'
    check "copy file on a full file system: the trap ends the run" 2 "+FILE: C:\\MANY.TXT"
    umount "$full"
    trap e2e_cleanup EXIT
else
    echo "SKIP  copy file on a full file system: cannot mount a tmpfs here"
fi

# ---------------------------------------------------------------------------------------------
# Big and odd inputs.

fresh
truncate -s 5G "$c/BIG.DAT"
printf 'the needle at the very end' >>"$c/BIG.DAT"
run "$c" -- "$sifter" 'C:\BIG.DAT' '"needle"' '//C:\OUT.TXT'
# 5 GiB is 40 bytes past a multiple of 70: the last block is 40 NULs and the text.
check "5 GiB sparse file, the text at its end: found" 0 \
    "file:$c/OUT.TXT:count=1:FILE: C:\\BIG.DAT" "file:$c/OUT.TXT:+the needle at the very end"
rm -f "$c/BIG.DAT"

fresh
mkdir -p "$c/T/A" "$c/T/B/C"
printf 'mark A\r\n' >"$c/T/A/X.TXT"
printf 'mark B\r\n' >"$c/T/B/Y.TXT"
printf 'mark C\r\n' >"$c/T/B/C/Z.TXT"
ln -s .. "$c/T/A/UP"            # back to T
ln -s ../../T "$c/T/B/C/ROUND"  # back to T from two levels down
ln -s . "$c/T/SELF"             # to itself
ln -s "$c" "$c/T/B/ROOT"        # to the drive's root, by its host path
for walker in lister walk; do
    env=()
    [ "$walker" = walk ] && env=("SIFTER_PATH=C:\\")
    rm -f "$c/OUT.TXT"
    run "$c" "${env[@]}" -- "$sifter" 'C:\T\*.TXT' -r '"mark"' '//C:\OUT.TXT'
    check "symbolic-link loops below a -r place ($walker): each file once" 0 \
        "file:$c/OUT.TXT:count=3:FILE: " "file:$c/OUT.TXT:count=1:mark A" \
        "file:$c/OUT.TXT:count=1:mark B" "file:$c/OUT.TXT:count=1:mark C" "nothing-left:$c"
done

fresh
printf 'no such word\r\n' >"$c/A.TXT"
printf 'the needle\r\n' >"$c/B.TXT"
# A sanitizer build takes a tenth of the entries: the row is about working through a long list,
# not about how fast a slowed-down build does it.
entries=1000000
[ "${E2E_TIME_SCALE:-1}" -gt 1 ] && entries=100000
awk -v n="$entries" 'BEGIN { for (i = 0; i < n; i++) printf "C:\\A.TXT\r\n"; printf "C:\\B.TXT\r\n" }' \
    >"$c/MILLION.DAT"
run "$c" -- "$sifter" '-C:\MILLION.DAT' '"needle"' '//C:\OUT.TXT'
check "search file of $entries entries: all worked through" 0 \
    "file:$c/OUT.TXT:count=1:FILE: C:\\B.TXT" "file:$c/OUT.TXT:+--  the needle"

{ printf 'C:\\'; head -c 1048576 /dev/zero | tr '\0' 'A'; printf '\r\nC:\\B.TXT\r\n'; } >"$c/LONG.DAT"
run "$c" -- "$sifter" '-C:\LONG.DAT' '"needle"'
check "search file with a 1 MiB line: reported missing, the next entry searched" 0 \
    "+AAAA DOES NOT EXIST OR IS NOT A FILE" "+FILE: C:\\B.TXT"
{ head -c 1048576 /dev/zero | tr '\0' 'x'; printf '\r\nC:\\B.TXT\r\n'; } >"$c/LONG2.DAT"
run "$c" -- "$sifter" '-C:\LONG2.DAT' '"needle"' '//C:\OUT2.TXT'
check "search file with a 1 MiB line, screen off: the next entry searched" 0 \
    "file:$c/OUT2.TXT:count=1:FILE: C:\\B.TXT"

fresh
mkdir -p "$c/ODD/SUB"
printf 'mark latin1\r\n' >"$c/ODD/caf$(printf '\xe9').TXT"
printf 'mark ff\r\n' >"$c/ODD/BAD$(printf '\xff\xfe').TXT"
printf 'mark utf8\r\n' >"$c/ODD/$(printf '\xc3\x84')RGER.TXT"
printf 'mark sub\r\n' >"$c/ODD/SUB/$(printf '\x81\x82').TXT"
printf 'C:\\ODD\\BAD\xff\xfe.TXT\r\nC:\\ODD\\caf\xe9.TXT\r\n' >"$c/ODD.DAT"
run "$c" -- "$sifter" 'C:\ODD\*.TXT' '"mark"' '//C:\OUT.TXT'
check "names that are not UTF-8, by a pattern: every file scanned" 0 \
    "file:$c/OUT.TXT:count=3:FILE: " "file:$c/OUT.TXT:+mark latin1" "file:$c/OUT.TXT:+mark ff" \
    "file:$c/OUT.TXT:+mark utf8"
rm -f "$c/OUT.TXT"
run "$c" -- "$sifter" 'C:\ODD\*.TXT' -r '"mark"' '//C:\OUT.TXT'
check "names that are not UTF-8, below a -r place: every file scanned" 0 \
    "file:$c/OUT.TXT:count=4:FILE: " "file:$c/OUT.TXT:+mark sub" "nothing-left:$c"
rm -f "$c/OUT.TXT"
run "$c" -- "$sifter" '-C:\ODD.DAT' '"mark"' '//C:\OUT.TXT'
check "names that are not UTF-8, as search-file entries: both scanned" 0 \
    "file:$c/OUT.TXT:count=2:FILE: "
run "$c" -- "$sifter" 'C:\ODD\*.TXT' '"mark"'
check "names that are not UTF-8 on the screen: shown, the run ends normally" 0 \
    "+FILE: C:\\ODD\\" "+mark ff"

# ---------------------------------------------------------------------------------------------
# Writes that fail. Standard output that takes nothing ends the run with status 2 and one line,
# as grep does; descriptors 0-2 that come closed are opened on /dev/null, so no file takes their
# number; a copy file past the file size limit fails as a write error (no SIGXFSZ) and ends at a
# line end.

fresh
printf 'a needle here\r\n' >"$c/A.TXT"
for ((i = 0; i < 20000; i++)); do printf 'needle %-60s\r\n' "$i"; done >"$c/MANY.TXT"
head -c 35000 "$c/MANY.TXT" >"$c/SMALL.TXT"
# shell SCRIPT PROGRAM ARGS...: the program run by SCRIPT ("$0" "$@").
shell() { local script="$1"; shift; run "$c" -- bash -c "$script" "$@"; }
ends_at_line_end() {  # NAME PATH: PATH ends with CR LF
    if [ "$(tail -c 2 "$2" | od -An -c | tr -d ' ')" = '\r\n' ]; then
        row_result "$1" 0 ""
    else
        row_result "$1" 1 "$2 ends in a cut line: $(tail -c 20 "$2" | od -An -c | tr -s ' ')"
    fi
}

shell 'exec "$0" "$@" >/dev/full' "$sifter" 'C:\A.TXT' '"needle"'
check "standard output on /dev/full: a write error" 2 \
    "stderr:sifter: write error: No space left on device"
shell 'exec "$0" "$@" >/dev/full' "$sifter" 'C:\MANY.TXT' -r '"needle"'
check "standard output on /dev/full, a tree: a write error, the work files gone" 2 \
    "stderr:sifter: write error: No space left on device" "gone:$c/DRCT\$\$\$2.DAT"
shell 'exec "$0" "$@" >&-' "$sifter" 'C:\A.TXT' '"needle"' '/C:\OUT.TXT'
check "standard output closed: a write error; the copy file holds only the copy" 2 \
    "stderr:sifter: write error: Bad file descriptor" "file:$c/OUT.TXT:count=1:FILE: C:\\A.TXT" \
    "file:$c/OUT.TXT:count=1:a needle here"
rm -f "$c/OUT.TXT"
shell 'exec "$0" "$@" <&- 2>&-' "$sifter" 'C:\A.TXT' '"needle"'
check "standard input and error closed: the search as ever" 0 "+a needle here"
shell 'exec "$0" "$@" >/dev/full' "$sifter" --help
check "--help on /dev/full: a write error" 2 "stderr:sifter: write error: No space left on device"
shell 'trap "" PIPE; "$0" "$@" | head -c 10 >/dev/null; exit "${PIPESTATUS[0]}"' \
    "$sifter" 'C:\MANY.TXT' '"needle"'
check "SIGPIPE ignored, the pipe closed early: a write error" 2 \
    "stderr:sifter: write error: Broken pipe"

shell 'ulimit -f 100; exec "$0" "$@"' "$sifter" 'C:\MANY.TXT' '"needle"' '//C:\OUT.TXT'
check "copy file past the file size limit: a write error that names it" 2 \
    "stderr:sifter: cannot write C:\OUT.TXT ($c/OUT.TXT): File too large"
ends_at_line_end "copy file past the file size limit: it ends at a line end" "$c/OUT.TXT"
rm -f "$c/OUT.TXT"
# Its last lines reach the file only at the end of the search, with nobody else to tell.
shell 'ulimit -f 20; exec "$0" "$@"' "$sifter" 'C:\SMALL.TXT' '"needle"' '//C:\OUT.TXT'
check "copy file past the limit at its last write: a write error that names it" 2 \
    "stderr:sifter: cannot write C:\OUT.TXT ($c/OUT.TXT): File too large"
ends_at_line_end "copy file past the limit at its last write: it ends at a line end" "$c/OUT.TXT"

faults_done
