#!/usr/bin/env bash
# Files and directories that change under a running search: removed between find-first and their
# scan, shrunk, emptied or grown during it, a directory removed during a -r search; and SIFTERP's
# copy file on a full disk. The search is stopped at its text-match pause (-tp) while the files
# change, then goes on.
source "$(dirname "$0")/faults_lib.sh"

# ---------------------------------------------------------------------------------------------
# Changes in the middle of a search: the search waits at its text-match pause (a match in the
# first block of a longer file) while the files change, then goes on with Enter.

# paused DIR ENV ARGS...: starts SIFTER in a terminal and waits for its first text-match pause.
paused() {
    local dir="$1" env="$2"; shift 2
    empty_tmp
    terminal "$dir" "SIFTER_DRIVE_C='$dir' $private_env $env $sifter $*; echo \"r\"\"c=\$?\"" || return 1
    local i
    for ((i = 0; i < 200 * ${E2E_TIME_SCALE:-1}; i++)); do
        if e2e_screen | grep -qF "ESC-Quit|<ENTER> Next Match"; then return 0; fi
        sleep 0.1
    done
    return 1
}

# go_on NAME STATUS CHECKS...: Enter at every further pause until the run ends, then check.
go_on() {
    local name="$1" want="$2"; shift 2
    local i
    for ((i = 0; i < 600 * ${E2E_TIME_SCALE:-1}; i++)); do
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

# first_copy NAME: $want, the copy file of a search for "needle" in the first_file NAME that
# reports its first block alone: the five header lines and one block line, its CR LF blanked.
want="$E2E_WORK/want.TXT"
first_copy() {
    {
        printf '\0\r\n'
        printf '\xc4%.0s' {1..50}
        printf '\r\nFILE: C:\\%s\r\nSEARCHING FOR ** NEEDLE **\r\n \r\n' "$1"
        printf -- '--  %-70s\r\n' "the needle in $1"
    } >"$want"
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

# The block reported before the change is copied once the pause is over; nothing of the file as
# it now is: what was cut off is not there, what grew is beyond the length the scan began with.
grow() {
    for ((i = 0; i < 2000; i++)); do printf '%-68s\r\n' "grown $i"; done >>"$c/GROW.TXT"
    printf '%-68s\r\n' "a late needle" >>"$c/GROW.TXT"
}
changes=(
    "shrinks|SHRINK.TXT|truncate -s 10 \"\$c/SHRINK.TXT\""
    "is emptied|SHRINK.TXT|truncate -s 0 \"\$c/SHRINK.TXT\""
    "grows|GROW.TXT|grow"
)
for change in "${changes[@]}"; do
    IFS='|' read -r what name action <<<"$change"
    fresh
    first_file "$name"
    first_copy "$name"
    pause_row "file $what during its scan: the scan ends, the block before copied" 0 "" \
        "'C:\\$name' '\"needle\"' -tp '/C:\\OUT.TXT'" "$action" "same:$c/OUT.TXT:$want"
done

# The work files in the run's private directory, removed as the program ends, and in the root of
# C: as on DOS, where the trap's clean-up alone removes them.
for walker in lister walk; do
    for place in private drive; do
        fresh
        mkdir -p "$c/W/A" "$c/W/B/DEEP"
        (c="$c/W/A"; first_file X.TXT)
        (c="$c/W/B"; first_file Y.TXT)
        (c="$c/W/B/DEEP"; first_file Z.TXT)
        env="SIFTER_WORK_FILES=$place"
        [ "$walker" = walk ] && env+=" SIFTER_PATH='C:\\'"
        pause_row "directory removed during a -r search ($walker, work files $place): message, clean-up" \
            2 "$env" "'C:\\W\\*.TXT' -r '\"needle\"' -tp" 'rm -rf "$c/W/B"' \
            "+PATH NOT FOUND - PLEASE CHECK" "nothing-left:$c"
    done
done

# A directory swapped for a link out of the drive while the search waits is not entered: its
# entry is passed over (status 2), nothing of the link's target is read or named.
outside="$E2E_WORK/outside"
mkdir -p "$outside"
printf 'the needle outside\r\n' >"$outside/SECRET.TXT"
printf 'nothing here\r\n' >"$outside/OTHER.TXT"
for threads in 0 default; do
    fresh
    mkdir -p "$c/W/A" "$c/W/B"
    (c="$c/W/A"; first_file X.TXT)
    (c="$c/W/B"; first_file Y.TXT)
    env=""
    [ "$threads" = 0 ] && env="SIFTER_THREADS=0"
    pause_row "directory swapped for a link out of the drive during a -r search (threads $threads): not entered" 2 \
        "$env" "'C:\\W\\*.TXT' -r '\"needle\"' -tp" 'rm -rf "$c/W/B" && ln -s "$outside" "$c/W/B"' \
        "+FILE: C:\\W\\A\\X.TXT" "-needle outside" "-OTHER.TXT" "-SECRET.TXT"
done

# ---------------------------------------------------------------------------------------------
# SIFTERP passes over the failures of its copy file: the search runs to its end.

# sifterp_row NAME ENV TEXT PLACE COPY CHECKS...: one search through the form, answered N at its
# end; the checks see the screen at "Search another? (Y/N)".
sifterp_row() {
    local name="$1" env="$2" text="$3" place="$4" copy="$5"; shift 5
    terminal "$c" "SIFTER_DRIVE_C='$c' $env $sifterp; echo \"r\"\"c=\$?\"" || true
    e2e_row_shows 9 "ENTER TEXT TO SEARCH FOR:" && e2e_form "$text" n "$place" "$copy" || true
    local i
    for ((i = 0; i < 300 * ${E2E_TIME_SCALE:-1}; i++)); do
        if e2e_screen | grep -qF "Search another? (Y/N)"; then break; fi
        sleep 0.1
    done
    out="$(e2e_screen)"
    if ! grep -qF "Search another? (Y/N)" <<<"$out"; then
        status=124
    else
        e2e_keys n
        for ((i = 0; i < 100 * ${E2E_TIME_SCALE:-1}; i++)); do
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
full="$E2E_WORK/full"
mkdir -p "$full"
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

faults_done
