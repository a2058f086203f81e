#!/usr/bin/env bash
# The companion of the tools directory, which the built-in shell runs in-process, makes the same
# recursive list, byte for byte, as LSX$.COM run as a program, on a generated tree and on the
# system's C headers; a copy of the companion elsewhere on the PATH is still started as a program.
# The list is caught through a hard link to the work file, which the redirection truncates and
# writes in place and which outlives the file's removal at the end of the search.
set -euo pipefail
: "${SIFTER_BIN_DIR:?SIFTER_BIN_DIR must name the bin directory of the build}"
sifter="$SIFTER_BIN_DIR/sifter"
lister="$SIFTER_BIN_DIR/../libexec/sifter/LSX\$.COM"
work="$(mktemp -d)"
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
c="$work/c"
mkdir -p "$c/BIN" "$work/other"
passed=0
failed=0
pass() { echo "PASS  $1"; passed=$((passed + 1)); }
fail() { echo "FAIL  $1"; failed=$((failed + 1)); }

python3 - "$c/T" <<'PY'
# Nested directories with what the list must leave out or keep: hidden, read-only and linked
# directories, names that sort around "\" and "*", mixed case, code page 437 and non-UTF-8 names.
import os, random, sys
top = sys.argv[1]
rng = random.Random(2121)
dirs = [top]
os.makedirs(top)
for i in range(300):
    parent = rng.choice(dirs)
    name = rng.choice(["d%03d", "Sub%03d", "!old%03d", "a%03d.b", ".hid%03d", "sp %03d",
                       "\u00e4rger%03d", "MIX%03dx"]) % i
    d = os.path.join(parent, name)
    os.makedirs(d)
    dirs.append(d)
    with open(os.path.join(d, "f%03d.txt" % i), "w") as f:
        f.write("x")
os.mkdir(os.path.join(top.encode(), b"bad\xff"))
os.chmod(dirs[7], 0o555)
os.symlink(dirs[3], os.path.join(dirs[1], "linkdir"))
PY

# Strace shows which programs were started, where it may trace.
traces=0
if command -v strace >/dev/null && strace -f -o /dev/null true 2>/dev/null; then traces=1; fi

# check NAME DRIVE-SETTING PLACE: the list the search made through the companion of Z: against
# the list LSX$.COM writes as a program, then the same through a copy of it in C:\BIN.
check() {
    local name="$1" drive="$2" place="$3"
    local keep="$work/other/keep.dat" expected="$work/expected.dat"
    env -u SIFTER_PATH SIFTER_DRIVE_C="$c" "$drive" "$lister" "$place" >"$expected"
    for route in "tools directory" "copy on the PATH"; do
        local path_setting=(-u SIFTER_PATH)
        [ "$route" = "copy on the PATH" ] && path_setting=(SIFTER_PATH='C:\BIN')
        rm -f "$keep" "$c/DRCT\$\$\$2.DAT" "$work/started"
        : >"$keep"
        ln "$keep" "$c/DRCT\$\$\$2.DAT"
        local run=(env "${path_setting[@]}" SIFTER_WORK_FILES=drive SIFTER_DRIVE_C="$c" "$drive"
                   "$sifter" "$place -r \"no such text anywhere\"")
        if [ "$traces" = 1 ]; then
            strace -f -qq -o "$work/trace" -e trace=execve "${run[@]}" >/dev/null 2>&1 || true
        else
            "${run[@]}" >/dev/null 2>&1 || true
        fi
        if cmp -s "$keep" "$expected"; then
            pass "$name, $route: the list is the program's, byte for byte"
        else
            fail "$name, $route: the list differs from the program's"
            diff <(tr -d '\r' <"$expected") <(tr -d '\r' <"$keep") | head -5
        fi
        if [ "$route" = "copy on the PATH" ]; then
            if [ -s "$work/started" ]; then
                pass "$name, $route: started as a program"
            else
                fail "$name, $route: not started as a program"
            fi
        elif [ "$traces" = 1 ]; then
            if grep -q 'LSX\$\.COM' "$work/trace"; then
                fail "$name, $route: started as a program, not run in-process"
            else
                pass "$name, $route: run in-process"
            fi
        fi
    done
}

# The copy elsewhere on the PATH marks that it was started, then runs the companion.
cat >"$c/BIN/LSX\$.COM" <<SH
#!/bin/sh
echo started >>"$work/started"
exec "$lister" "\$@"
SH
chmod +x "$c/BIN/LSX\$.COM"

check "generated tree" SIFTER_DRIVE_D="$work" 'C:\T\*.*'
check "generated tree, a mask" SIFTER_DRIVE_D="$work" 'c:\t\F*.TXT'
if [ -d /usr/include ]; then
    check "the system's C headers" SIFTER_DRIVE_D=/usr/include 'D:\*.H'
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
