#!/usr/bin/env bash
# Makes the README's pictures from the real programs: each runs in an 80x25 tmux terminal over
# the bundled examples, and the captured screen becomes an SVG in docs/images/.
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${1:-build/bin}"
out=docs/images
mkdir -p "$out"
sock=""
trap '[ -z "$sock" ] || tmux -L "$sock" kill-server 2>/dev/null || true' EXIT

run() {  # run NAME COMMAND: a fresh terminal running COMMAND
    [ -z "$sock" ] || tmux -L "$sock" kill-server 2>/dev/null || true
    sock="sifter-shots-$$-$1"
    tmux -L "$sock" -f /dev/null new-session -d -s shot -x 80 -y 25 \
        "env TERM=xterm-256color SIFTER_DRIVE_C=$PWD/examples $2; sleep 30"
    tmux -L "$sock" set-option -t shot status off >/dev/null
    sleep 0.5
}
keys() { tmux -L "$sock" send-keys -t shot "$@"; sleep 0.4; }
shoot() { tmux -L "$sock" capture-pane -p -e -t shot | python3 scripts/ansi_to_svg.py >"$out/$1.svg"; }

run form "$bin/sifterp"
keys -l 'meeting'; keys Enter; keys -l 'N'; keys Enter
keys -l 'C:\DOCS\*.TXT /r'
shoot form
keys Enter; keys Enter
sleep 0.5
shoot report
keys -l 'y'
keys -l '?'; keys Enter
shoot help

run sifter "$bin/sifter 'C:\\DOCS\\*.TXT \"the\" -4'"
shoot sifter
echo "pictures written to $out/"
