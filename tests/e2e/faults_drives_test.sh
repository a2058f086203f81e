#!/usr/bin/env bash
# What SIFTER does at the edges of its drives: directories of any size, places relative to a
# drive's current directory, files that report no size, links that lead out of a drive, files
# named like the work files, host paths too long for the host. Each row is one run to its end,
# checked for its exit status, its standard error and its copy file; every thread count finds the
# same files.
source "$(dirname "$0")/faults_lib.sh"

# The thread counts a search is run at: none, one, and the machine's default (unset).
unset SIFTER_THREADS
thread_counts=(0 1 default)

# threads_env N: in the array threads_env, the setting for thread count N.
threads_env() {
    threads_env=()
    [ "$1" = default ] || threads_env=("SIFTER_THREADS=$1")
}

d="$E2E_WORK/d"
mkdir -p "$d"

# ---------------------------------------------------------------------------------------------
# A directory larger than what the directory cache keeps (65,536 entries) is listed whole, on
# every route.

fresh
mkdir "$c/W"
(cd "$c/W" && seq 1 65537 | sed 's/^/F/' | xargs touch)
for n in 1 40000 65537; do printf 'a needle in %d\r\n' "$n" >"$c/W/F$n"; done
printf 'a needle beside\r\n' >"$c/B.TXT"
printf 'C:\\W\\*.*\r\nC:\\B.TXT\r\n' >"$d/LIST.LST"
for threads in "${thread_counts[@]}"; do
    threads_env "$threads"
    for route in lister walk list pattern; do
        env=("${threads_env[@]}" "SIFTER_DRIVE_D=$d")
        want=4
        case "$route" in
            lister) tail=('C:\*.*' -r) ;;
            walk) tail=('C:\*.*' -r); env+=("SIFTER_PATH=C:\\") ;;
            list) tail=('-D:\LIST.LST') ;;
            pattern) tail=('C:\W\*.*'); want=3 ;;
        esac
        rm -f "$d/OUT.TXT"
        run "$c" "${env[@]}" -- "$sifter" "${tail[@]}" '"needle"' '//D:\OUT.TXT'
        check "65,537 entries beside another ($route, threads $threads): every file searched" 0 \
            "stderr:" "file:$d/OUT.TXT:count=$want:FILE: C:\\" "file:$d/OUT.TXT:+a needle in 65537"
    done
done
rm -rf "$c/W"

# ---------------------------------------------------------------------------------------------
# A place that names its drive but not from its root (C:*.TXT) is taken from the drive's current
# directory, for the listing and the open alike: started in C:\SUB, its files are searched, not
# those of the same name in the root.

fresh
mkdir -p "$c/SUB/DEEP"
printf 'a needle in sub\r\n' >"$c/SUB/A.TXT"
printf 'a needle deep\r\n' >"$c/SUB/DEEP/D.TXT"
printf 'nothing here\r\n' >"$c/A.TXT"
mkdir -p "$c/DEEP"
printf 'nothing here\r\n' >"$c/DEEP/D.TXT"
printf 'C:*.TXT\r\nC:DEEP\\D.TXT\r\n' >"$d/RELATIVE.LST"
for threads in "${thread_counts[@]}"; do
    threads_env "$threads"
    while IFS='|' read -r place header line; do
        rm -f "$d/OUT.TXT"
        run "$c/SUB" "SIFTER_DRIVE_C=$c" "SIFTER_DRIVE_D=$d" "${threads_env[@]}" -- \
            "$sifter" "$place" '"needle"' '//D:\OUT.TXT'
        check "$place started in C:\SUB (threads $threads): its current directory searched" 0 \
            "stderr:" "file:$d/OUT.TXT:count=1:FILE: " "file:$d/OUT.TXT:+FILE: $header" \
            "file:$d/OUT.TXT:+$line"
    done <<'ROWS'
C:*.TXT|C:A.TXT|a needle in sub
C:A.TXT|C:A.TXT|a needle in sub
C:DEEP\*.TXT|C:DEEP\D.TXT|a needle deep
ROWS
    rm -f "$d/OUT.TXT"
    run "$c/SUB" "SIFTER_DRIVE_C=$c" "SIFTER_DRIVE_D=$d" "${threads_env[@]}" -- \
        "$sifter" '-D:\RELATIVE.LST' '"needle"' '//D:\OUT.TXT'
    check "search-file entries C:*.TXT, C:DEEP\D.TXT started in C:\SUB (threads $threads)" 0 \
        "stderr:" "file:$d/OUT.TXT:count=2:FILE: " "file:$d/OUT.TXT:+a needle in sub" \
        "file:$d/OUT.TXT:+a needle deep"
done

# ---------------------------------------------------------------------------------------------
# Files that report a size of 0 hold their bytes all the same (/proc's): they are read to their
# end, as a place, by a pattern and as a search-file entry; an empty file still holds nothing.

fresh
k=/proc/sys/kernel
printf '' >"$c/EMPTY.TXT"
printf 'D:\\OSTYPE\r\nC:\\EMPTY.TXT\r\n' >"$c/PROC.LST"
if [ -r "$k/ostype" ] && [ "$(stat -c %s "$k/ostype")" = 0 ] && grep -qi linux "$k/ostype"; then
    for threads in "${thread_counts[@]}"; do
        threads_env "$threads"
        for place in 'D:\OSTYPE' 'D:\OS*.*' '-C:\PROC.LST'; do
            rm -f "$c/OUT.TXT"
            run "$c" "SIFTER_DRIVE_D=$k" "${threads_env[@]}" -- \
                "$sifter" "$place" '"linux"' '//C:\OUT.TXT'
            check "$place, /proc's size of 0 (threads $threads): read to its end" 0 "stderr:" \
                "file:$c/OUT.TXT:count=1:FILE: D:\\OSTYPE" "file:$c/OUT.TXT:+--  Linux"
        done
        run "$c" "${threads_env[@]}" -- "$sifter" 'C:\EMPTY.TXT' '"linux"'
        check "an empty file (threads $threads): nothing in it" 1 "stderr:" "+LINUX --NOT FOUND"
    done
else
    echo "SKIP  files of a size of 0: no $k/ostype of size 0 here"
fi

faults_done
