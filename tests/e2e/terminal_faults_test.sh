#!/usr/bin/env bash
# Ctrl+C, SIGTERM and SIGHUP at every place a person can meet them: during a scan, at each pause,
# in each field of SIFTERP's form; every other signal whose own action ends a program, during a
# scan, as SIGTERM. Each time the terminal must be given back as it was (the
# shell's prompt takes a command, the tty is in its usual modes, the cursor is shown, no alternate
# screen) and the copy file must hold every report line written before the signal.
source "$(dirname "$0")/faults_lib.sh"

c="$E2E_WORK/c"
mkdir -p "$c"
# Every 70-byte block of MANY.TXT holds the text once, with its own number: the copy file can be
# checked line by line against what the screen showed. SPARSE.DAT has such a block at the start
# of every 1048600 bytes (a multiple of 70) of its first 4 GiB, and holes up to 64 GiB: a scan of
# many seconds, however fast the machine.
awk 'BEGIN { for (i = 0; i < 2000; i++) printf "%-68s\r\n", sprintf("needle %07d", i) }' \
    >"$c/MANY.TXT"
truncate -s 64G "$c/SPARSE.DAT"
perl -e 'open(my $f, "+<", $ARGV[0]) or die;
    for my $i (0 .. 4095) { seek($f, $i * 1048600, 0); printf $f "%-68s\r\n", sprintf("needle %07d", $i) }' \
    "$c/SPARSE.DAT"

start() {  # COMMAND: a fresh terminal running COMMAND, then the exit status echoed
    rm -f "$c/OUT.TXT"
    terminal "$c" "SIFTER_DRIVE_C='$c' $*; echo \"r\"\"c=\$?\"" || true
}

wait_for() {  # TEXT [SECONDS]: true once the screen shows TEXT
    local i
    for ((i = 0; i < ${2:-20} * 10 * ${E2E_TIME_SCALE:-1}; i++)); do
        if e2e_screen | grep -qF -- "$1"; then return 0; fi
        sleep 0.1
    done
    return 1
}

program_pid() {  # the program run by the pane's shell
    local shell
    shell="$(tmux -L "$E2E_SOCKET" display -p -t "$E2E_SESSION" '#{pane_pid}')"
    pgrep -P "$shell" | head -n 1
}

send_signal() {  # INT|TERM|HUP
    if [ "$1" = INT ]; then
        e2e_keys C-c
    else
        local pid
        pid="$(program_pid)"
        [ -n "$pid" ] && kill "-$1" "$pid"
    fi
}

# restored WANTED_STATUS: the program ended with that status and the terminal works as before.
problem=""
restored() {
    problem=""
    if ! wait_for "rc=" 20; then problem="the program did not end"; return; fi
    local status
    status="$(e2e_screen | grep -o 'rc=[0-9]*' | tail -n 1 | cut -d= -f2)"
    [ "$status" = "$1" ] || { problem="exit status $status, wanted $1"; return; }
    local flags
    flags="$(tmux -L "$E2E_SOCKET" display -p -t "$E2E_SESSION" '#{cursor_flag}#{alternate_on}')"
    [ "$flags" = "10" ] || { problem="cursor hidden or alternate screen on ($flags)"; return; }
    e2e_keys -l "clear; stty -a | grep -cE -- '(^| )-(icanon|echo|isig|icrnl|opost)( |\$)' | sed 's/^/raw=/'; echo ok-\$((40+2))"
    e2e_keys Enter
    if ! wait_for "ok-42" 5; then problem="the shell does not take a command"; return; fi
    e2e_screen | grep -q "raw=0" || problem="the tty was left in raw mode: $(e2e_screen | grep raw=)"
}

# copy_holds_screen [pause]: the copy file is the header and block lines 0, 1, 2... without a
# gap or a cut line, and it holds the last report line the screen showed before the signal. At a
# pause the block just shown is copied only once the pause is over, so there it may be missing.
last_shown=""
note_screen() {
    last_shown="$(e2e_screen | grep -o 'needle [0-9][0-9]*' | tail -n 1 | cut -d' ' -f2 || true)"
}
# scan_past N: true once the scan has shown block line N or a later one (each stays on the screen
# only for a moment).
scan_past() {
    local i
    for ((i = 0; i < 200 * ${E2E_TIME_SCALE:-1}; i++)); do
        note_screen
        [ -n "$last_shown" ] && [ "$((10#$last_shown))" -ge "$1" ] && return 0
        sleep 0.1
    done
    return 1
}
copy_holds_screen() {
    [ -n "$problem" ] && return
    local copy="$c/OUT.TXT" slack=0
    [ "${1:-}" = pause ] && slack=1
    [ -f "$copy" ] || { problem="no copy file"; return; }
    local verdict
    verdict="$(LC_ALL=C awk -v shown="${last_shown:--1}" -v slack="$slack" '
        { sub(/\r$/, "") }
        NR == 3 && $0 !~ /^FILE: C:\\(MANY.TXT|SPARSE.DAT)$/ { print "bad header: " $0; exit }
        NR > 5 {
            if ($0 !~ /^--  needle [0-9][0-9]*/) { print "bad line " NR ": " $0; exit }
            if (substr($0, 12) + 0 != NR - 6) { print "gap at line " NR; exit }
            lines = NR - 5
        }
        END { if (lines + 0 < shown + 1 - slack) print "has " lines + 0 " block lines, the screen showed block " shown }
    ' "$copy" | tr -d '\0')"
    [ -z "$verdict" ] || { problem="copy file: $verdict"; return; }
    [ -s "$copy" ] || { problem="copy file is empty"; return; }
    [ "$(tail -c 2 "$copy" | od -An -c | tr -d ' ')" = '\r\n' ] || problem="copy file ends in a cut line"
}


status_for() { case "$1" in INT) echo 130 ;; *) echo $((128 + $(kill -l "$1"))) ;; esac; }

# signal_row NAME SIGNAL STARTER [COPY]: the shell function STARTER starts a program and is true
# once it stands where the signal is to come; then the signal, the terminal given back, and the
# copy file holding what the screen showed: COPY "pause" where the block on the screen may not be
# copied yet, "end" where the report stays on the screen after the end and all of it is checked.
signal_row() {
    local name="$1" signal="$2" starter="$3" copy="${4:-}"
    if "$starter"; then
        note_screen
        send_signal "$signal"
        if [ "$copy" = end ] && wait_for "rc=" 20; then note_screen; fi
        restored "$(status_for "$signal")"
        copy_holds_screen "$copy"
    else
        problem="never came to where the signal was to come"
    fi
    row_result "$name" "$([ -z "$problem" ] && echo 0 || echo 1)" "$problem"
}

# ---------------------------------------------------------------------------------------------
# SIFTER.

sifter_scan() {
    start "$sifter 'C:\\SPARSE.DAT' '\"needle\"' '/C:\\OUT.TXT'"
    scan_past 10
}
sifter_page_pause() {
    start "$sifter 'C:\\MANY.TXT' '\"needle\"' -p '/C:\\OUT.TXT'"
    wait_for "Press any key to continue" 20
}
sifter_text_pause() {  # the second pause
    start "$sifter 'C:\\MANY.TXT' '\"needle\"' -tp '/C:\\OUT.TXT'"
    wait_for "<ENTER> Next Match" 20 || return 1
    e2e_keys Enter
    wait_for "needle 0000001" 5 || true
}
for signal in INT TERM HUP; do
    signal_row "SIFTER: SIG$signal during a scan" "$signal" sifter_scan end
    signal_row "SIFTER: SIG$signal at the page pause" "$signal" sifter_page_pause pause
    signal_row "SIFTER: SIG$signal at the text-match pause" "$signal" sifter_text_pause pause
done
# Every other signal whose own action ends a program ends it as SIGTERM does.
for signal in USR1 USR2 ALRM VTALRM PROF XCPU PWR RTMIN; do
    signal_row "SIFTER: SIG$signal during a scan" "$signal" sifter_scan end
done

start "$sifter 'C:\\SPARSE.DAT' '\"needle\"' '//C:\\OUT.TXT'"
# The scan is under way once the copy file has its first lines.
for ((i = 0; i < 200 * ${E2E_TIME_SCALE:-1}; i++)); do
    [ -s "$c/OUT.TXT" ] && break
    sleep 0.1
done
send_signal INT
restored 130
last_shown=0
copy_holds_screen
row_result "SIFTER: SIGINT during a scan with the screen off" "$([ -z "$problem" ] && echo 0 || echo 1)" "$problem"

# ---------------------------------------------------------------------------------------------
# SIFTERP: each field of the form, each pause, the final question, a scan.

# form_to STAGE: starts SIFTERP and fills the form up to the field STAGE (1-4), typing a few
# characters into that field without Enter.
form_to() {
    start "$sifterp"
    wait_for "ENTER TEXT TO SEARCH FOR:" 10 || return 1
    local answers=("needle" "n" 'C:\MANY.TXT')
    e2e_form "${answers[@]:0:$1-1}" && e2e_type "$(($1 - 1))" "xy"
}

names=("" "text" "pause mode" "place" "copy file")
for stage in 1 2 3 4; do
    for signal in INT TERM; do
        if form_to "$stage"; then
            send_signal "$signal"
            restored "$(status_for "$signal")"
        else
            problem="the form never came"
        fi
        row_result "SIFTERP: SIG$signal in the ${names[stage]} field" \
            "$([ -z "$problem" ] && echo 0 || echo 1)" "$problem"
    done
done

# sifterp_search PAUSE COPY [PLACE]: the whole form, for MANY.TXT unless another place is given.
sifterp_search() {
    start "$sifterp"
    wait_for "ENTER TEXT TO SEARCH FOR:" 10 || return 1
    e2e_form needle "$1" "${3:-C:\MANY.TXT}" "$2"
}

sifterp_page_pause() { sifterp_search p 'C:\OUT.TXT' && wait_for "Press any key to continue" 20; }
sifterp_text_pause() { sifterp_search t 'C:\OUT.TXT' && wait_for "<ENTER> Next Match" 20; }
# The report leaves with the screen at the end: what it showed before the signal is checked.
sifterp_scan() { sifterp_search n 'C:\OUT.TXT' 'C:\SPARSE.DAT' && scan_past 10; }
for signal in INT HUP; do
    signal_row "SIFTERP: SIG$signal at the page pause" "$signal" sifterp_page_pause pause
    signal_row "SIFTERP: SIG$signal at the text-match pause" "$signal" sifterp_text_pause pause
    signal_row "SIFTERP: SIG$signal during a scan" "$signal" sifterp_scan
done
for signal in USR1 ALRM; do
    signal_row "SIFTERP: SIG$signal during a scan" "$signal" sifterp_scan
done

start "$sifterp"
if wait_for "ENTER TEXT TO SEARCH FOR:" 10 && e2e_form needle n 'C:\MANY.TXT' n; then
    if wait_for "Search another? (Y/N)" 30; then
        send_signal INT
        restored 130
    else
        problem="never asked"
    fi
else
    problem="the form never came"
fi
row_result "SIFTERP: SIGINT at \"Search another? (Y/N)\"" "$([ -z "$problem" ] && echo 0 || echo 1)" "$problem"

# ---------------------------------------------------------------------------------------------
# Timed waits: a message that stays for 2 or 4 seconds. A signal ends the wait at once, not when
# the wait is over.

# timed_wait NAME SIGNAL SECONDS TEXT COMMAND [FIELD...]: COMMAND started (SIFTERP: the form's
# fields answered), SIGNAL sent as soon as TEXT shows; the program must end within half the wait,
# with the signal's status and the terminal given back.
timed_wait() {
    local name="$1" signal="$2" seconds="$3" text="$4" command="$5"; shift 5
    start "$command"
    problem=""
    if [ "$#" -gt 0 ] && ! { wait_for "ENTER TEXT TO SEARCH FOR:" 10 && e2e_form "$@"; }; then
        problem="the form never came, or did not take its answers"
    fi
    if [ -z "$problem" ] && wait_for "$text" 20; then
        local sent ended i
        sent="$(date +%s%N)"
        send_signal "$signal"
        for ((i = 0; i < seconds * 20; i++)); do
            e2e_screen | grep -q "rc=" && break
            sleep 0.05
        done
        ended="$(date +%s%N)"
        restored "$(status_for "$signal")"
        if [ -z "$problem" ] && [ $(((ended - sent) / 1000000)) -gt $((seconds * 500)) ]; then
            problem="ended $(((ended - sent) / 1000000)) ms after the signal, in a wait of ${seconds} s"
        fi
    elif [ -z "$problem" ]; then
        problem="never showed '$text'"
    fi
    row_result "$name" "$([ -z "$problem" ] && echo 0 || echo 1)" "$problem"
}

for signal in INT TERM HUP; do
    timed_wait "SIFTER: SIG$signal in the wait after \"LSX\$.COM NOT FOUND\"" "$signal" 2 \
        'LSX$.COM NOT FOUND IN "PATH"' "SIFTER_PATH='C:\\' $sifter 'C:\\*.TXT' -r '\"needle\"'"
done
timed_wait "SIFTERP: SIGHUP in the wait after \"LSX\$.COM NOT FOUND\"" HUP 2 \
    'LSX$.COM NOT FOUND IN "PATH"' "SIFTER_PATH='C:\\' $sifterp" needle n 'C:\*.TXT /r'
timed_wait "SIFTERP: SIGTERM in the wait after \"IS NOT A FILE\"" TERM 4 \
    'C:\NONE.TXT IS NOT A FILE' "$sifterp" needle n 'C:\NONE.TXT'
timed_wait "SIFTERP: SIGINT in the wait after \"PATH NOT FOUND\"" INT 4 \
    'PATH NOT FOUND - PLEASE CHECK' "$sifterp" needle n 'C:\MANY.TXT' 'C:XX'

faults_done
