#!/usr/bin/env bash
# What SIFTER does with odd things on its disks: FIFOs and devices, a full disk, a huge sparse
# file, symbolic-link loops, search files of a million entries or a 1 MiB line, names that are not
# UTF-8. Each row is one fault with its expected message and end (exit status); a row that hangs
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

faults_done
