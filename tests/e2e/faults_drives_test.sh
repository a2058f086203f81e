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
# Host paths longer than the host takes (PATH_MAX) are passed over with "File name too long",
# and the search goes on: every thread count finds the same files. 1,000 nested levels, a file
# in each from level 780 on, and a sibling ZZZ\Z.TXT searched after them.

fresh
reachable="$(python3 - "$c" <<'PY'
import os, sys
root = sys.argv[1]
os.chdir(root)
reachable = 0
for level in range(1, 1001):
    os.mkdir("DDDD")
    os.chdir("DDDD")
    if level >= 780:
        with open("F.TXT", "w") as f:
            f.write("a needle at %d\r\n" % level)
        # The host path of this F.TXT, with its terminating NUL, within PATH_MAX.
        reachable += len(root) + 5 * level + len("/F.TXT") < 4096
print(reachable)
PY
)"
mkdir "$c/ZZZ"
printf 'a needle beside\r\n' >"$c/ZZZ/Z.TXT"
for threads in 0 1 2 8 default; do
    threads_env "$threads"
    rm -f "$d/OUT.TXT"
    run "$c" "SIFTER_DRIVE_D=$d" "${threads_env[@]}" -- "$sifter" 'C:\*.*' -r '"needle"' '//D:\OUT.TXT'
    check "1,000 nested levels (threads $threads): the too long passed over, the rest found" 2 \
        "+File name too long (passed over)" "-No such file" "-PATH NOT FOUND" \
        "file:$d/OUT.TXT:count=$((reachable + 1)):FILE: C:\\" "file:$d/OUT.TXT:+a needle beside"
done
rm -rf "$c"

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

# ---------------------------------------------------------------------------------------------
# A drive stays a drive: a symbolic link is followed as long as its target lies inside the drive's
# directory. One that leads out is passed over in a tree with one line on standard error, and
# refused as a typed place, a search-file entry or the copy file (status 2); its target is never
# read or made.

fresh
outside="$E2E_WORK/outside"
mkdir -p "$outside" "$c/T/SUB"
printf 'root secret\r\n' >"$outside/SECRET.TXT"
printf 'root inside\r\n' >"$c/T/IN.TXT"
ln -s IN.TXT "$c/T/REL.TXT"          # relative, inside
ln -s "$c/T/IN.TXT" "$c/T/ABS.TXT"   # absolute, inside
ln -s ../IN.TXT "$c/T/SUB/UP.TXT"    # up and back, inside
ln -s SUB "$c/T/INDIR"               # a directory inside
ln -s "$outside/SECRET.TXT" "$c/T/OUT.TXT"
ln -s "$outside" "$c/T/OUTDIR"
ln -s "$outside/MADE.TXT" "$c/DANGLE.TXT"
ln -s REAL.LOG "$c/INSIDE.LOG"
# Named through a link outside the drive, but ending inside it (as merged /usr's /lib does).
mkdir -p "$c/V"
ln -s "$c/T" "$outside/ALIAS"
ln -s "$outside/ALIAS/IN.TXT" "$c/V/VIA.TXT"
printf 'C:\\T\\OUT.TXT\r\nC:\\T\\IN.TXT\r\n' >"$d/LINKS.LST"
leads_out="+a symbolic link leads out of drive C: (to $outside"
for threads in "${thread_counts[@]}"; do
    threads_env "$threads"
    t=("SIFTER_DRIVE_D=$d" "${threads_env[@]}")
    rm -f "$d/OUT.TXT"
    run "$c" "${t[@]}" -- "$sifter" 'C:\T\*.*' -r '"root"' '//D:\OUT.TXT'
    check "links below a -r place (threads $threads): inside followed, out passed over" 2 \
        "$leads_out/SECRET.TXT)" "+(SIFTER_DRIVE_E=$outside)" "file:$d/OUT.TXT:count=4:FILE: " \
        "file:$d/OUT.TXT:+FILE: C:\\T\\SUB\\UP.TXT" "file:$d/OUT.TXT:-secret" "gone:$outside/MADE.TXT"
    rm -f "$d/OUT.TXT"
    run "$c" "${t[@]}" -- "$sifter" 'C:\T\*.*' '"inside"' '//D:\OUT.TXT'
    check "a link out with no match in it (threads $threads): passed over all the same" 2 \
        "$leads_out/SECRET.TXT)" "file:$d/OUT.TXT:count=3:FILE: "
    for place in 'C:\T\OUT.TXT' 'C:\T\OUTDIR\SECRET.TXT' 'C:\T\OUTDIR\*.*'; do
        run "$c" "${t[@]}" -- "$sifter" "$place" '"root"'
        check "$place, out of the drive (threads $threads): refused" 2 "$leads_out" "-secret"
    done
    run "$c" "${t[@]}" -- "$sifter" 'C:\T\INDIR\UP.TXT' '"root"'
    check "C:\T\INDIR\UP.TXT, two links inside (threads $threads): searched" 0 "stderr:" \
        "+root inside"
    for place in 'C:\V\VIA.TXT' 'C:\V\*.*'; do
        run "$c" "${t[@]}" -- "$sifter" "$place" '"root"'
        check "$place, through a link outside back into the drive (threads $threads): searched" \
            0 "stderr:" "+root inside"
    done
    run "$c" "${t[@]}" -- "$sifter" '-D:\LINKS.LST' '"root"'
    check "search-file entry out of the drive (threads $threads): refused, the next searched" 2 \
        "$leads_out/SECRET.TXT)" "-secret" "+root inside"
    run "$c" "${t[@]}" -- "$sifter" '-D:\LINKS.LST' '"inside"'
    check "search-file entry out of the drive, no match in it (threads $threads): refused" 2 \
        "$leads_out/SECRET.TXT)" "+root inside"
    run "$c" "${t[@]}" -- "$sifter" 'C:\T\IN.TXT' '"root"' '/C:\DANGLE.TXT'
    check "copy file linked out of the drive (threads $threads): refused, nothing made" 2 \
        "$leads_out/MADE.TXT)" "gone:$outside/MADE.TXT"
    rm -f "$c/REAL.LOG"
    run "$c" "${t[@]}" -- "$sifter" 'C:\T\IN.TXT' '"root"' '/C:\INSIDE.LOG'
    check "copy file linked inside the drive (threads $threads): written there" 0 "stderr:" \
        "file:$c/REAL.LOG:+FILE: C:\\T\\IN.TXT"
done
# The same as a user with no rights beyond the files' (when the test runs as root): nothing here
# hangs on being root.
if e2e_kept_out; then
    chmod 0755 "$outside"
    chmod -R a+rX "$c"
    chmod 0777 "$d"
    rm -f "$d/OUT.TXT"
    run "$c" "SIFTER_DRIVE_D=$d" -- $as "$sifter" 'C:\T\*.*' -r '"root"' '//D:\OUT.TXT'
    check "links below a -r place, as a user with no rights of root: inside followed, out passed over" 2 \
        "$leads_out/SECRET.TXT)" "file:$d/OUT.TXT:count=4:FILE: " "file:$d/OUT.TXT:-secret"
else
    echo "SKIP  links as a plain user: no other user can run $sifter"
fi

# ---------------------------------------------------------------------------------------------
# The work files' names never hide or swallow a user's file: with the work files kept private,
# a real C:\DRCT$$$2.DAT or C:\DRCT$$$3.DAT (old DOS disks hold them) is listed, searched and
# named as itself, and a copy file of such a name is a real file in C:, the report kept whole.

fresh
mkdir "$c/S"
printf 'a needle in s\r\n' >"$c/S/A.TXT"
for threads in 0 default; do
    threads_env "$threads"
    printf 'user needle 2\r\n' >"$c/DRCT\$\$\$2.DAT"
    printf 'user needle 3\r\n' >"$c/DRCT\$\$\$3.DAT"
    for tail in 'C:\*.*' 'C:\*.* -r'; do
        run "$c" "${threads_env[@]}" -- "$sifter" "$tail" '"needle"'
        check "real work-file names found by $tail (threads $threads): searched as themselves" 0 \
            "stderr:" "+FILE: C:\\DRCT\$\$\$2.DAT" "+user needle 2" "+FILE: C:\\DRCT\$\$\$3.DAT" \
            "+user needle 3" "file:$c/DRCT\$\$\$2.DAT:+user needle 2" "file:$c/DRCT\$\$\$3.DAT:+user needle 3"
    done
    run "$c" "${threads_env[@]}" -- "$sifter" 'C:\DRCT$$$3.DAT' '"needle"'
    check "a real C:\DRCT\$\$\$3.DAT as the place (threads $threads): searched" 0 "stderr:" \
        "+user needle 3"
    rm -f "$c/DRCT\$\$\$2.DAT" "$c/DRCT\$\$\$3.DAT"
    for tail in 'C:\S\*.*' 'C:\S\*.* -r'; do
        rm -f "$c/DRCT\$\$\$2.DAT"
        run "$c" "${threads_env[@]}" -- "$sifter" "$tail" '"needle"' '/C:\DRCT$$$2.DAT'
        check "copy file C:\DRCT\$\$\$2.DAT for $tail (threads $threads): a real file, whole" 0 \
            "stderr:" "-PATH NOT FOUND" "file:$c/DRCT\$\$\$2.DAT:count=1:FILE: C:\\S\\A.TXT" \
            "file:$c/DRCT\$\$\$2.DAT:+a needle in s"
    done
done

faults_done
