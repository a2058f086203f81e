#!/usr/bin/env bash
# SIFTER at the host's limits and with lists in odd forms: short of memory (ulimit -v), of
# descriptors (ulimit -n) and of disk (a full file system), and search files with NUL bytes. Each
# row is one run to its end, checked for its exit status, its standard error and its copy file.
# None of these may end more than its own entry: a search completes, or ends through the error
# trap with its message.
source "$(dirname "$0")/faults_lib.sh"

# limited LIMIT PROGRAM ARGS...: PROGRAM run under the ulimit option LIMIT ("-v 200000").
limited=(bash -c 'ulimit $0 && exec "$@"')

# ---------------------------------------------------------------------------------------------
# Short of memory. A tree of 60 directories of 40 files and six files of 3 MiB: the workers that
# read ahead are the first to find the memory gone; the program's own thread then does their
# work. The search needs little memory without them.

fresh
tree="$c"
for ((n = 1; n <= 60; n++)); do
    mkdir "$tree/D$n"
    for ((f = 1; f <= 40; f++)); do printf 'file %d of %d, a needle\r\n' "$f" "$n" >"$tree/D$n/F$f.TXT"; done
done
for ((b = 1; b <= 6; b++)); do
    { head -c 3145700 /dev/zero | tr '\0' 'x'; printf 'a needle\r\n'; } >"$tree/BIG$b.DAT"
done
files=$((60 * 40 + 6))

# The copy file on D:, out of the tree's way.
d="$E2E_WORK/d"
mkdir -p "$d"
# memory_end NAME FILES: the search completed (every file in the copy file), or the program's own
# thread found no memory and the trap ended the run with its message and its clean-up (the work
# files kept in C: for it to show); never an abort.
memory_end() {
    if [ "$status" -eq 2 ]; then
        # The want of memory met while the companion made the list names the list.
        local said="sifter: cannot go on: out of memory"
        [[ "$err" == "sifter: cannot list C:\\"*" ($tree): out of memory while the list was made" ]] &&
            said=$err
        check "$1 (ended for want of memory)" 2 "+NOT ENOUGH MEMORY TO RUN" \
            "stderr:$said" "gone:$tree/DRCT\$\$\$2.DAT"
    else
        check "$1" 0 "stderr:" "file:$d/OUT.TXT:count=$2:FILE: C:\\"
    fi
}
# A sanitizer build reserves more address space than any of these limits allows: then it cannot
# start at all, and there is nothing to learn.
if "${limited[@]}" "-v 200000" "$sifter" >/dev/null 2>&1 </dev/null || [ $? -eq 2 ]; then
    for row in "200000 8" "400000 8" "40000 4" "16000 8"; do
        read -r kb threads <<<"$row"
        rm -f "$d/OUT.TXT"
        run "$tree" "SIFTER_DRIVE_D=$d" "SIFTER_WORK_FILES=drive" "SIFTER_THREADS=$threads" -- "${limited[@]}" "-v $kb" \
            "$sifter" 'C:\*.TXT' -r '"needle"' '//D:\OUT.TXT'
        memory_end "ulimit -v $kb, $threads workers: the search completes" $((60 * 40))
    done
    rm -f "$d/OUT.TXT"
    run "$tree" "SIFTER_DRIVE_D=$d" "SIFTER_WORK_FILES=drive" "SIFTER_THREADS=8" -- "${limited[@]}" "-v 200000" \
        "$sifter" 'C:\*.*' -r '"needle"' '//D:\OUT.TXT'
    memory_end "ulimit -v 200000, 8 workers, the 3 MiB files too: the search completes" "$files"
else
    echo "SKIP  ulimit -v rows: this build cannot start under a memory limit"
fi

# ---------------------------------------------------------------------------------------------
# Short of descriptors: 200 directories, a file in each, searched with only a few descriptors.

fresh
for ((n = 1; n <= 200; n++)); do
    mkdir "$c/D$n"
    printf 'a needle in %d\r\n' "$n" >"$c/D$n/A.TXT"
done
for n in 20 30; do
    for walker in lister walk; do
        env=()
        [ "$walker" = walk ] && env=("SIFTER_PATH=C:\\")
        rm -f "$d/OUT.TXT"
        run "$c" "SIFTER_DRIVE_D=$d" "${env[@]}" -- "${limited[@]}" "-n $n" \
            "$sifter" 'C:\*.TXT' -r '"needle"' '//D:\OUT.TXT'
        check "ulimit -n $n, 200 directories ($walker): the search completes" 0 "stderr:" \
            "file:$d/OUT.TXT:count=200:FILE: C:\\D"
    done
done

# ---------------------------------------------------------------------------------------------
# A full disk: the copy file on a tiny tmpfs (when this machine lets us mount one). The run ends
# through the trap and says why; what reached the disk is a true start of the copy file.

fresh
full="$E2E_WORK/full"
mkdir -p "$full" "$c/P"
for ((f = 1; f <= 40; f++)); do printf 'a needle in %d\r\n' "$f" >"$c/P/F$f.TXT"; done
for ((i = 0; i < 3000; i++)); do printf 'needle %-60s\r\n' "$i"; done >"$c/MANY.TXT"
if mount -t tmpfs -o size=64k tmpfs "$full" 2>/dev/null; then
    trap 'umount "$full" 2>/dev/null || true; e2e_cleanup' EXIT
    # Forty files, each copy-file part written out before the next file is opened; one file
    # whose copy lines fill more than a write buffer.
    for place in 'C:\P\*.TXT' 'C:\MANY.TXT'; do
        run "$c" -- "$sifter" "$place" '"needle"' '//C:\WHOLE.TXT'
        head -c 60000 /dev/zero >"$full/FILLER"
        run "$c" "SIFTER_DRIVE_F=$full" -- "$sifter" "$place" '"needle"' '//F:\OUT.TXT'
        check "copy file of $place on a full disk: ends, naming the error" 2 \
            "stderr:sifter: cannot write F:\\OUT.TXT ($full/OUT.TXT): No space left on device" \
            "prefix:$full/OUT.TXT:$c/WHOLE.TXT"
        rm -f "$full/FILLER" "$full/OUT.TXT" "$c/WHOLE.TXT"
    done
    umount "$full"
    trap e2e_cleanup EXIT
else
    echo "SKIP  copy file on a full disk: cannot mount a tmpfs here"
fi

# ---------------------------------------------------------------------------------------------
# NUL bytes in a search file: a name ends at its first NUL, and a line that then names nothing
# is reported missing like any other bad line.

fresh
for n in 1 2 3; do printf 'the needle\r\n' >"$c/N$n.TXT"; done
printf 'C:\\N1.TXT\r\nC:\\N2.TXT\0junk\r\n\0C:\\N1.TXT\r\nC:\\N\x01.TXT\r\nC:\\N3.TXT\r\n' >"$c/NUL.DAT"
printf 'C:\\N1.TXT\r\nC:\\N2.TXT\r\n' | iconv -f ASCII -t UTF-16LE >"$c/WIDE.DAT"
printf '\r\nC:\\N3.TXT\r\n' >>"$c/WIDE.DAT"
run "$c" -- "$sifter" '-C:\NUL.DAT' '"needle"' '/C:\OUT.TXT'
check "NUL after a name, NUL first, a control byte: each entry on its own" 0 "stderr:" \
    "+C:\\N2.TXT" "-JUNK" "+C:\\N$(printf '\xe2\x98\xba').TXT DOES NOT EXIST OR IS NOT A FILE" \
    "file:$c/OUT.TXT:count=3:FILE: C:\\" "file:$c/OUT.TXT:count=1:FILE: C:\\N3.TXT"
rm -f "$c/OUT.TXT"
run "$c" -- "$sifter" '-C:\WIDE.DAT' '"needle"' '/C:\OUT.TXT'
check "a search file in UTF-16: its lines reported missing, the last entry searched" 0 \
    "stderr:" "+C DOES NOT EXIST OR IS NOT A FILE" "file:$c/OUT.TXT:count=1:FILE: C:\\N3.TXT"

faults_done
