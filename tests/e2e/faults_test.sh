#!/usr/bin/env bash
# What the programs do when the world misbehaves: FIFOs and devices, files and directories that
# change or vanish under a search, a full disk, huge and odd files, loops and odd names. Each row
# is one fault with its expected message and end (exit status); a row that hangs fails.
#
# Rows that need something to happen in the middle of a search stop it at the text-match pause
# (-tp), change the files while it waits, and let it go on.
# lib.sh's first line of checks holds an apostrophe inside "${...:?...}", which bash 5.2 takes
# as an open quote; read it with that one word mended until lib.sh itself is.
source <(sed "s/the build's bin/the build bin/" "$(dirname "$0")/lib.sh")

sifter="$SIFTER_BIN_DIR/sifter"
sifterp="$SIFTER_BIN_DIR/sifterp"
passed=0
failed=0
known=0
limit=60  # seconds any single run may take

# A row is marked as known to fail with `known "reason"` just before it: its failure is reported
# but does not fail the test, and a pass says the mark can go.
known_reason=""
known() { known_reason="$1"; }

row_result() {  # NAME OK(0/1) DETAIL
    local name="$1" ok="$2" detail="$3"
    if [ "$ok" -eq 0 ]; then
        if [ -n "$known_reason" ]; then
            echo "PASS  $name (marked known: $known_reason; the mark can go)"
        else
            echo "PASS  $name"
        fi
        passed=$((passed + 1))
    elif [ -n "$known_reason" ]; then
        echo "KNOWN $name: $detail [$known_reason]"
        known=$((known + 1))
    else
        echo "FAIL  $name: $detail"
        failed=$((failed + 1))
    fi
    known_reason=""
}

# fresh: a new empty directory for C:, in $c.
fresh() {
    c="$(mktemp -d "$E2E_WORK/c.XXXXXX")"
}

# run DIR ENV... -- PROGRAM ARGS...: one run without a terminal, C: being DIR and the current
# directory, keys from /dev/null; sets $out (screen text) and $status (124: it hung).
run() {
    local dir="$1"; shift
    local env=()
    while [ "$1" != "--" ]; do env+=("$1"); shift; done
    shift
    status=0
    out="$(cd "$dir" && env SIFTER_DRIVE_C="$dir" "${env[@]}" timeout -k 5 "$limit" "$@" \
        </dev/null 2>&1)" || status=$?
}

# check NAME STATUS CHECKS...: each check is +TEXT (the screen shows it), -TEXT (it does not),
# or file:PATH:+TEXT / file:PATH:-TEXT / file:PATH:count=N:TEXT (lines of PATH holding TEXT).
check() {
    local name="$1" want="$2"; shift 2
    local problem=""
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
        problem="did not end within ${limit}s"
    elif [ "$status" -ne "$want" ]; then
        problem="exit status $status, wanted $want"
    fi
    local item text path count got
    for item in "$@"; do
        [ -n "$problem" ] && break
        case "$item" in
            +*) grep -qaF -- "${item:1}" <<<"$out" || problem="screen lacks '${item:1}'" ;;
            -*) ! grep -qaF -- "${item:1}" <<<"$out" || problem="screen shows '${item:1}'" ;;
            file:*)
                item="${item#file:}"; path="${item%%:*}"; text="${item#*:}"
                case "$text" in
                    count=*)
                        count="${text#count=}"; count="${count%%:*}"; text="${text#count=*:}"
                        got="$(grep -caF -- "$text" "$path" 2>/dev/null || true)"
                        [ "${got:-0}" -eq "$count" ] ||
                            problem="$path has $got lines with '$text', wanted $count" ;;
                    +*) grep -qaF -- "${text:1}" "$path" 2>/dev/null ||
                            problem="$path lacks '${text:1}'" ;;
                    -*) ! grep -qaF -- "${text:1}" "$path" 2>/dev/null ||
                            problem="$path holds '${text:1}'" ;;
                esac ;;
            gone:*) [ ! -e "${item#gone:}" ] || problem="${item#gone:} is still there" ;;
        esac
    done
    if [ -n "$problem" ]; then
        row_result "$name" 1 "$problem; screen: $(tail -c 400 <<<"$out" | tr '\n' '|')"
    else
        row_result "$name" 0 ""
    fi
}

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
run "$c" -- "$sifter" '-C:\ZERO.TXT' '"needle"' '//C:\OUT.TXT'
check "device as the search file, screen off: the open fails, silent end" 2 "-needle"
run "$c" -- "$sifter" '-C:\PIPE.TXT' '"needle"'
check "FIFO as the search file: not a file" 2 \
    "+C:\\PIPE.TXT DOES NOT EXIST OR IS NOT A FILE - PLEASE CHECK"
run "$c" -- "$sifter" 'C:\*.TXT' -r '"needle"'
check "FIFO and devices below a -r place (lister): passed over" 0 "+FILE: C:\\A.TXT" \
    "-FILE: C:\\PIPE.TXT" "-FILE: C:\\ZERO.TXT" "gone:$c/DRCT\$\$\$2.DAT"
run "$c" "SIFTER_PATH=C:\\" -- "$sifter" 'C:\*.TXT' -r '"needle"'
check "FIFO and devices below a -r place (built-in walk): passed over" 0 "+FILE: C:\\A.TXT" \
    "-FILE: C:\\PIPE.TXT" "-FILE: C:\\ZERO.TXT" "gone:$c/DRCT\$\$\$2.DAT"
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
        "file:$c/OUT.TXT:count=1:mark B" "file:$c/OUT.TXT:count=1:mark C"
done

fresh
printf 'no such word\r\n' >"$c/A.TXT"
printf 'the needle\r\n' >"$c/B.TXT"
awk 'BEGIN { for (i = 0; i < 1000000; i++) printf "C:\\A.TXT\r\n"; printf "C:\\B.TXT\r\n" }' \
    >"$c/MILLION.DAT"
run "$c" -- "$sifter" '-C:\MILLION.DAT' '"needle"' '//C:\OUT.TXT'
check "search file of a million entries: all worked through" 0 \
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
    "file:$c/OUT.TXT:count=4:FILE: " "file:$c/OUT.TXT:+mark sub"
rm -f "$c/OUT.TXT"
run "$c" -- "$sifter" '-C:\ODD.DAT' '"mark"' '//C:\OUT.TXT'
check "names that are not UTF-8, as search-file entries: both scanned" 0 \
    "file:$c/OUT.TXT:count=2:FILE: "
run "$c" -- "$sifter" 'C:\ODD\*.TXT' '"mark"'
check "names that are not UTF-8 on the screen: shown, the run ends normally" 0 \
    "+FILE: C:\\ODD\\" "+mark ff"

# ---------------------------------------------------------------------------------------------
# Changes in the middle of a search: the search waits at its text-match pause (a match in the
# first block of a longer file) while the files change, then goes on with Enter.

# paused DIR ENV ARGS...: starts SIFTER in a terminal and waits for its first text-match pause.
paused() {
    local dir="$1" env="$2"; shift 2
    tmux -L "$E2E_SOCKET" kill-server 2>/dev/null || true
    e2e_start "$dir" "SIFTER_DRIVE_C='$dir' $env $sifter $*; echo \"r\"\"c=\$?\""
    local i
    for ((i = 0; i < 200; i++)); do
        if e2e_screen | grep -qF "ESC-Quit|<ENTER> Next Match"; then return 0; fi
        sleep 0.1
    done
    return 1
}

# go_on NAME STATUS CHECKS...: Enter at every further pause until the run ends, then check.
go_on() {
    local name="$1" want="$2"; shift 2
    local i
    for ((i = 0; i < 600; i++)); do
        if e2e_screen | grep -q "rc=[0-9]"; then break; fi
        if e2e_screen | grep -qF "ESC-Quit|<ENTER> Next Match"; then e2e_keys Enter; fi
        sleep 0.1
    done
    out="$(e2e_screen)"
    status="$(grep -o 'rc=[0-9]*' <<<"$out" | tail -n 1 | cut -d= -f2)"
    status="${status:-124}"
    check "$name" "$want" "$@"
}

# first_file NAME: a file of 20 blocks with the text in its first block only.
first_file() {
    { printf '%-68s\r\n' "the needle in $1"; for ((i = 0; i < 19; i++)); do printf '%-68s\r\n' "filler"; done; } >"$c/$1"
}

# pause_row NAME STATUS ENV ARGS ACTION CHECKS...: SIFTER with ARGS (and ENV) in a terminal;
# at its first pause the shell command ACTION changes the files; then the run goes on.
pause_row() {
    local name="$1" want="$2" env="$3" args="$4" action="$5"; shift 5
    if paused "$c" "$env" "$args"; then
        eval "$action"
        go_on "$name" "$want" "$@"
    else
        row_result "$name" 1 "never reached its pause; screen: $(e2e_screen | tr -s ' ' | tr '\n' '|')"
    fi
}

fresh
mkdir -p "$c/P"
(c="$c/P"; first_file A.TXT; first_file B.TXT; first_file C.TXT)
pause_row "file removed between find-first and its scan: passed over" 0 "" \
    "'C:\\P\\*.TXT' '\"needle\"' -tp" 'rm "$c/P/B.TXT"' \
    "+FILE: C:\\P\\C.TXT" "-FILE: C:\\P\\B.TXT"

fresh
first_file SHRINK.TXT
pause_row "file shrinks during its scan: the scan ends" 0 "" \
    "'C:\\SHRINK.TXT' '\"needle\"' -tp" 'truncate -s 10 "$c/SHRINK.TXT"'
fresh
first_file SHRINK.TXT
pause_row "file emptied during its scan: the scan ends" 0 "" \
    "'C:\\SHRINK.TXT' '\"needle\"' -tp" 'truncate -s 0 "$c/SHRINK.TXT"'

fresh
first_file GROW.TXT
grow() {
    for ((i = 0; i < 2000; i++)); do printf '%-68s\r\n' "grown $i"; done >>"$c/GROW.TXT"
    printf '%-68s\r\n' "a late needle" >>"$c/GROW.TXT"
}
pause_row "file grows during its scan: the scan ends" 0 "" \
    "'C:\\GROW.TXT' '\"needle\"' -tp" grow

for walker in lister walk; do
    fresh
    mkdir -p "$c/W/A" "$c/W/B/DEEP"
    (c="$c/W/A"; first_file X.TXT)
    (c="$c/W/B"; first_file Y.TXT)
    (c="$c/W/B/DEEP"; first_file Z.TXT)
    env=""
    [ "$walker" = walk ] && env="SIFTER_PATH='C:\\'"
    pause_row "directory removed during a -r search ($walker): message, clean-up" 2 "$env" \
        "'C:\\W\\*.TXT' -r '\"needle\"' -tp" 'rm -rf "$c/W/B"' \
        "+PATH NOT FOUND - PLEASE CHECK" "gone:$c/DRCT\$\$\$2.DAT" "gone:$c/DRCT\$\$\$\$.DAT"
done

# ---------------------------------------------------------------------------------------------
# SIFTERP passes over the failures of its copy file: the search runs to its end.

# sifterp_row NAME ENV TEXT PLACE COPY CHECKS...: one search through the form, answered N at its
# end; the checks see the screen at "Search another? (Y/N)".
sifterp_row() {
    local name="$1" env="$2" text="$3" place="$4" copy="$5"; shift 5
    tmux -L "$E2E_SOCKET" kill-server 2>/dev/null || true
    sleep 0.3
    e2e_start "$c" "SIFTER_DRIVE_C='$c' $env $sifterp; echo \"r\"\"c=\$?\""
    local answer
    for answer in "$text" n "$place"; do
        sleep 0.5
        e2e_keys -l -- "$answer"
        e2e_keys Enter
    done
    sleep 1
    e2e_keys -l -- "$copy"
    e2e_keys Enter
    local i
    for ((i = 0; i < 300; i++)); do
        if e2e_screen | grep -qF "Search another? (Y/N)"; then break; fi
        sleep 0.1
    done
    out="$(e2e_screen)"
    if ! grep -qF "Search another? (Y/N)" <<<"$out"; then
        status=124
    else
        e2e_keys n
        for ((i = 0; i < 100; i++)); do
            if e2e_screen | grep -q "rc=[0-9]"; then break; fi
            sleep 0.1
        done
        status="$(e2e_screen | grep -o 'rc=[0-9]*' | tail -n 1 | cut -d= -f2)"
        status="${status:-124}"
    fi
    check "$name" 0 "$@"
}

fresh
for ((i = 0; i < 3000; i++)); do printf 'needle %-60s\r\n' "$i"; done >"$c/MANY.TXT"
sifterp_row "SIFTERP, copy file on /dev/full: passed over, the search ends normally" \
    "SIFTER_DRIVE_F=/dev" needle 'C:\MANY.TXT' 'F:\FULL' "+needle 2999"
if mount -t tmpfs -o size=64k tmpfs "$full" 2>/dev/null; then
    trap 'umount "$full" 2>/dev/null || true; e2e_cleanup' EXIT
    head -c 60000 /dev/zero >"$full/FILLER" 2>/dev/null || true
    sifterp_row "SIFTERP, copy file on a full file system: passed over, the search ends normally" \
        "SIFTER_DRIVE_F='$full'" needle 'C:\MANY.TXT' 'F:\COPY.TXT' "+needle 2999"
    tmux -L "$E2E_SOCKET" kill-server 2>/dev/null || true
    sleep 0.3
    umount "$full"
    trap e2e_cleanup EXIT
else
    echo "SKIP  SIFTERP, copy file on a full file system: cannot mount a tmpfs here"
fi

# The shell of the last terminal writes its history on the way out; let it finish first.
tmux -L "$E2E_SOCKET" kill-server 2>/dev/null || true
sleep 0.5
echo "$passed passed, $failed failed, $known known faults"
[ "$failed" -eq 0 ]
