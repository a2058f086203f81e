#!/usr/bin/env bash
# A real search over the bundled example files: every .TXT file below C:\DOCS, with
# examples/ as drive C:.
set -euo pipefail
cd "$(dirname "$0")/.."
export SIFTER_DRIVE_C="$PWD/examples"
echo "+ SIFTER_DRIVE_C=examples build/bin/sifter 'C:\\DOCS\\*.TXT \"meeting\" -r'"
status=0
build/bin/sifter 'C:\DOCS\*.TXT "meeting" -r' || status=$?
# 0: blocks reported; 1: nothing found. Anything else is a failure.
[ "$status" -le 1 ]
