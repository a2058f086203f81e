#!/usr/bin/env bash
# SIFTER copied alone into a directory of its own, without the tools directory beside it (as a
# user may copy it to ~/bin): there is no drive Z: and no companion on the default PATH, so a
# recursive search takes the built-in walk instead of stopping at a PATH that names nothing.
source "$(dirname "$0")/lib.sh"

: "${SIFTER_SOURCE_DIR:?SIFTER_SOURCE_DIR must name the source tree}"
dir="$E2E_WORK/c"
cp -r "$SIFTER_SOURCE_DIR/examples" "$dir"
mkdir "$E2E_WORK/bin"
cp "$SIFTER_BIN_DIR/sifter" "$E2E_WORK/bin/sifter"

fail() { echo "FAIL: $1" >&2; printf '%s\n' "$out" >&2; exit 1; }

# Standard output is a pipe, so the run writes plain text and needs no terminal.
tmp="$E2E_WORK/tmp"
mkdir -p "$tmp"
rc=0
out=$(cd "$dir" && env -i PATH=/usr/bin:/bin LANG=C.UTF-8 TMPDIR="$tmp" \
    "$E2E_WORK/bin/sifter" 'C:\DOCS\*.TXT' -r '"budget"' </dev/null 2>&1) || rc=$?
[[ $rc -eq 0 ]] || fail "exit status $rc"
[[ "$out" != *"PATH NOT FOUND"* ]] || fail "the default PATH names a missing directory"
[[ "$out" == *"FILE: C:\\DOCS\\REPORT.TXT"* ]] || fail "the place's own directory not searched"
[[ "$out" == *"FILE: C:\\DOCS\\NOTES\\"* ]] || fail "the walk did not go below the place"
[[ "$out" == *"budget for the fourth quarter"* ]] || fail "the text not found"
if compgen -G "$dir/DRCT*" >/dev/null; then fail "work files left: $(ls "$dir")"; fi
[[ -z "$(ls -A "$tmp")" ]] || fail "left in TMPDIR: $(ls -R "$tmp")"
e2e_pass
