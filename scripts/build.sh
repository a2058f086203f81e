#!/usr/bin/env bash
# Configures and builds into build/ (or the directory given), leaving build/bin/sifter,
# build/bin/sifterp and build/libexec/sifter/LSX$.COM.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build}"; shift || true
cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
ninja -C "$dir"
