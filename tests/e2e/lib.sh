# Shared helpers for the end-to-end tests: the real programs in a real terminal (tmux).
# Each test script sources this file, calls e2e_start with a command, sends keys and checks
# what the screen shows.
set -euo pipefail

: "${SIFTER_BIN_DIR:?SIFTER_BIN_DIR must name the bin directory of the build}"
E2E_SOCKET="sifter-e2e-$$"
E2E_SESSION="e2e"
E2E_WORK="$(mktemp -d)"

e2e_cleanup() {
    tmux -L "$E2E_SOCKET" kill-server 2>/dev/null || true
    rm -rf "$E2E_WORK" 2>/dev/null || true
}
trap e2e_cleanup EXIT

# e2e_start DIR COMMAND...: a fresh 80x25 UTF-8 terminal (TERM=xterm-256color) running a shell in DIR,
# then the command typed at its prompt.
e2e_start() {
    local dir="$1"; shift
    tmux -L "$E2E_SOCKET" -f /dev/null new-session -d -s "$E2E_SESSION" -x 80 -y 25 \
        -c "$dir" "env -i HOME=$E2E_WORK HISTFILE=/dev/null PATH=/usr/bin:/bin TERM=xterm-256color LANG=C.UTF-8 PS1='$ ' bash --norc --noprofile"
    tmux -L "$E2E_SOCKET" set-option -t "$E2E_SESSION" status off >/dev/null
    e2e_wait_prompt
    e2e_keys -l "$*"
    e2e_keys Enter
}

# e2e_wait_prompt: waits (a few seconds at most) until the shell of a fresh terminal shows its
# prompt, so that it takes what is typed next.
e2e_wait_prompt() {
    local i
    for ((i = 0; i < 100 * ${E2E_TIME_SCALE:-1}; i++)); do
        if e2e_screen 2>/dev/null | grep -q '^\$'; then return 0; fi
        sleep 0.05
    done
}

# e2e_sized DIR COLUMNS ROWS [ENVIRONMENT]: a fresh terminal of that size (TERM=xterm-256color,
# LANG=C.UTF-8 unless ENVIRONMENT says otherwise) running a shell in DIR, with drive C: on DIR.
e2e_sized() {
    local attempt
    for attempt in 1 2 3; do  # a server just killed may still be going away
        tmux -L "$E2E_SOCKET" kill-server 2>/dev/null || true
        sleep "$(awk -v k="${E2E_TIME_SCALE:-1}" 'BEGIN { print 0.5 * k }')"
        tmux -L "$E2E_SOCKET" -f /dev/null new-session -d -s "$E2E_SESSION" -x "$2" -y "$3" -c "$1" \
            "env -i HOME=$E2E_WORK HISTFILE=/dev/null PATH=/usr/bin:/bin TERM=xterm-256color LANG=C.UTF-8 ${4:-} SIFTER_DRIVE_C=$1 PS1='$ ' bash --norc --noprofile" \
            2>/dev/null && break
    done
    tmux -L "$E2E_SOCKET" set-option -t "$E2E_SESSION" status off >/dev/null
    e2e_wait_prompt
}

# e2e_keys ARGS...: tmux send-keys arguments (use -l for literal text).
e2e_keys() { tmux -L "$E2E_SOCKET" send-keys -t "$E2E_SESSION" "$@"; }

# e2e_screen: the visible screen as plain text; e2e_screen_colours: with escape sequences.
e2e_screen() { tmux -L "$E2E_SOCKET" capture-pane -p -t "$E2E_SESSION"; }
e2e_screen_colours() { tmux -L "$E2E_SOCKET" capture-pane -p -e -t "$E2E_SESSION"; }

# e2e_wait_for TEXT [SECONDS]: waits until the screen shows TEXT.
e2e_wait_for() {
    local text="$1" limit="${2:-10}" i
    for ((i = 0; i < limit * 10 * ${E2E_TIME_SCALE:-1}; i++)); do
        if e2e_screen | grep -qF -- "$text"; then return 0; fi
        sleep 0.1
    done
    echo "FAIL: screen never showed: $text" >&2
    e2e_screen >&2
    exit 1
}

# e2e_row N: row N (1-25) of the screen.
e2e_row() { e2e_screen | sed -n "${1}p"; }

# e2e_row_shows N TEXT: true once row N contains TEXT. A program draws its screen in more than
# one write, so a row is given a few seconds to reach what is expected.
e2e_row_shows() {
    local i
    for ((i = 0; i < 50 * ${E2E_TIME_SCALE:-1}; i++)); do
        [[ "$(e2e_row "$1")" == *"$2"* ]] && return 0
        sleep 0.1
    done
    return 1
}

# e2e_expect_row N TEXT: row N contains TEXT (within a few seconds), or the test fails.
e2e_expect_row() {
    e2e_row_shows "$1" "$2" && return 0
    echo "FAIL: row $1 is '$(e2e_row "$1")', expected it to contain '$2'" >&2
    e2e_screen >&2
    exit 1
}

# SIFTERP's fields from the text field on (0 to 3): the row and the prompt its entry follows.
e2e_fields=("9|ENTER TEXT TO SEARCH FOR: " "12|ENTER PAUSE MODE (P,T,N,Q): "
    "16|ENTER PLACE TO SEARCH: " "19|COPY FILE: ")

# e2e_type N TEXT: TEXT typed into SIFTERP's field N, true once the field shows it (no Enter).
e2e_type() {
    local row="${e2e_fields[$1]%%|*}" prompt="${e2e_fields[$1]#*|}"
    e2e_keys -l -- "$2"
    e2e_row_shows "$row" "$prompt$2" && return 0
    echo "FAIL: field $1 never showed '$2'" >&2
    e2e_screen >&2
    return 1
}

# e2e_form ANSWER...: SIFTERP's fields answered in turn from the text field on, the form being on
# the screen; each answer is seen in its field before its Enter. False when one is not.
# e2e_form_from N ANSWER...: the same from field N on.
e2e_form() { e2e_form_from 0 "$@"; }
e2e_form_from() {
    local field="$1" answer
    shift
    for answer in "$@"; do
        e2e_type "$field" "$answer" || return 1
        e2e_keys Enter
        field=$((field + 1))
    done
}

# e2e_wait_ended: waits until the terminal's shell runs no program any more (the one it ran has
# ended, and what is typed next goes to the shell), or the test fails.
e2e_wait_ended() {
    local shell i
    shell="$(tmux -L "$E2E_SOCKET" display -p -t "$E2E_SESSION" '#{pane_pid}')"
    for ((i = 0; i < 100 * ${E2E_TIME_SCALE:-1}; i++)); do
        pgrep -P "$shell" >/dev/null || return 0
        sleep 0.1
    done
    e2e_fail "the program did not end"
}

# e2e_expect_colours N TEXT: row N, with its escape sequences, contains TEXT (within a few
# seconds, as e2e_expect_row).
e2e_expect_colours() {
    local i
    for ((i = 0; i < 50 * ${E2E_TIME_SCALE:-1}; i++)); do
        e2e_screen_colours | sed -n "${1}p" | grep -qF -- "$2" && return 0
        sleep 0.1
    done
    e2e_fail "row $1 lacks '$2'"
}

# e2e_fail MESSAGE: reports the failure with the screen as it stands, and ends the test.
e2e_fail() {
    echo "FAIL: $*" >&2
    e2e_screen >&2
    exit 1
}

# e2e_leave_shell: ends the shell in the terminal and waits until it is gone.
e2e_leave_shell() {
    local i
    e2e_keys -l "exit"
    e2e_keys Enter
    for ((i = 0; i < 50; i++)); do
        tmux -L "$E2E_SOCKET" has-session -t "$E2E_SESSION" 2>/dev/null || return 0
        sleep 0.1
    done
}

# e2e_fail_run MESSAGE: reports a failed run with what it wrote ($out and $err), and ends the test.
e2e_fail_run() {
    echo "FAIL: $1" >&2
    printf 'standard output:\n%s\nstandard error:\n%s\n' "${out:-}" "${err:-}" >&2
    exit 1
}

# e2e_kept_out: sets `as` to what runs a program as a user that mode bits keep out: nothing for
# the test's own user when it is not root, else nobody (and the work directory opened to them).
# Returns 1 when no such user can run the programs.
e2e_kept_out() {
    as=""
    [[ $(id -u) -eq 0 ]] || return 0
    chmod 755 "$E2E_WORK"
    if setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$SIFTER_BIN_DIR/sifter" 2>/dev/null; then
        as="setpriv --reuid=65534 --regid=65534 --clear-groups"
    elif runuser -u nobody -- test -x "$SIFTER_BIN_DIR/sifter" 2>/dev/null; then
        as="runuser -u nobody --"
    else
        return 1
    fi
}

# e2e_run_setting NAME VALUE PROGRAM ARGS...: the program in $c with plain output, nothing but a
# plain PATH and a UTF-8 locale in its environment, the setting NAME=VALUE ("-" leaves it unset)
# and those of the array `extra`, when the test has one; sets out, err and rc.
e2e_run_setting() {
    local name="$1" value="$2" program="$3"; shift 3
    local setting=()
    [[ "$value" == - ]] || setting=("$name=$value")
    local more=()
    if declare -p extra >/dev/null 2>&1; then more=("${extra[@]}"); fi
    rc=0
    out=$(cd "$c" && env -i PATH=/usr/bin:/bin LANG=C.UTF-8 "${setting[@]}" "${more[@]}" \
        "$SIFTER_BIN_DIR/$program" "$@" 2>"$E2E_WORK/err" </dev/null) || rc=$?
    err=$(cat "$E2E_WORK/err")
}

e2e_pass() { echo "1 passed, 0 failed"; }
