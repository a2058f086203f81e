#!/usr/bin/env bash
# Configures and builds one of the builds in CMakePresets.json (default: dev, into build/),
# leaving <dir>/bin/sifter, <dir>/bin/sifterp and <dir>/libexec/sifter/LSX$.COM.
#
#   scripts/build.sh [PRESET] [-DVAR=VALUE...]
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-dev}"; shift || true
cmake --preset "$preset" "$@" >/dev/null
cmake --build --preset "$preset"
