#!/usr/bin/env bash
# The fast paths over directory trees against a reference: the same recursive searches (companion
# lister and built-in walk), search file and pattern over one generated tree give the same screen
# text, copy file and exit status byte for byte, with 1, 2, 8 and the default number of worker
# threads. The reference is SIFTER_REFERENCE_BIN_DIR (the
# bin directory of an earlier build, e.g. one made from an older commit with `git worktree add`,
# its companion in the libexec beside it); without one it is this build with no worker threads
# (SIFTER_THREADS=0: nothing read ahead, no window searched in halves). A fault that build shares
# is caught by the files of C:\EDGE, whose copy file is known in advance: it follows from the
# block rules alone, with the text at and across the block boundaries that matter to the fast
# paths (a file read ahead whole, one looked through piece by piece, one searched in halves, one
# of more than one window).
set -euo pipefail
: "${SIFTER_BIN_DIR:?SIFTER_BIN_DIR must name the bin directory of the build}"
reference="${SIFTER_REFERENCE_BIN_DIR:-}"
reference_env=""
if [ -z "$reference" ]; then
    reference="$SIFTER_BIN_DIR"
    reference_env="SIFTER_THREADS=0"
elif [ ! -x "$reference/sifter" ]; then
    echo "FAIL  no reference build at $reference"
    echo "0 passed, 1 failed"
    exit 1
fi
work="$(mktemp -d)"
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
c="$work/c"
mkdir -p "$c/NOLSX"

python3 - "$c" <<'PY'
# A deterministic tree with what a search meets: nested directories, hidden, read-only and
# linked ones, files with and without the text (in several letter cases, at block edges), empty
# files, mixed-case and code page 437 names, a name that is not UTF-8, links and a FIFO.
import os, random, sys
c = sys.argv[1]
rng = random.Random(1717)
top = os.path.join(c, "T")
dirs = [top]
os.makedirs(top)
for i in range(240):
    parent = rng.choice(dirs)
    name = rng.choice(["d%03d", "Sub%03d", "MIX%03dx", ".hid%03d", "sp %03d", "\u00e4rger%03d"]) % i
    d = os.path.join(parent, name)
    os.makedirs(d)
    dirs.append(d)
words = "alpha beta gamma delta search file block text report".split()
for i in range(1500):
    d = dirs[i % len(dirs)]
    name = rng.choice(["f%04d.txt", "F%04d.TXT", "g%04d.dat", ".h%04d.txt", "n%04d", "x%04d.Txt"]) % i
    body = " ".join(rng.choice(words) for _ in range(rng.randint(0, 400)))
    k = i % 7
    if k == 0:
        body = body[:137] + " nEEdle " + body[137:]
    elif k == 1:
        body = "x" * 66 + "needle" + body  # across a block boundary: no match
    elif k == 2:
        body = ""
    with open(os.path.join(d, name), "w") as f:
        f.write(body)
os.chmod(dirs[5], 0o555)
os.symlink(dirs[3], os.path.join(dirs[1], "linkdir"))
os.symlink(os.path.join(dirs[2], os.listdir(dirs[2])[0]) if os.listdir(dirs[2]) else "/nowhere",
           os.path.join(dirs[4], "linkfile.txt"))
os.symlink("/nowhere/at/all", os.path.join(dirs[6], "dangling.txt"))
os.mkfifo(os.path.join(dirs[7], "fifo.txt"))
with open(os.path.join(top, b"bad\xff.txt".decode("utf-8", "surrogateescape")), "w") as f:
    f.write("needle in a name that is not UTF-8")
with open(os.path.join(c, "LIST.DAT"), "wb") as f:
    entries = [b"C:\\T\\*.TXT", b"", b"C:\\T\\D000\\*.*", b"C:\\T\\MISSING.TXT", b"C:\\T",
               b"\\T\\*.txt", b"C:\\NOWHERE\\*.*", b"C:\\T\\*.TXT"]
    for d in dirs[:40]:
        rel = os.path.relpath(d, c).replace("/", "\\").encode("utf-8")
        entries.append(b"C:\\" + rel + b"\\*.*")
        for n in sorted(os.listdir(d))[:2]:
            entries.append(b"C:\\" + rel + b"\\" + n.upper().encode("utf-8"))
    f.write(b"\r\n".join(entries) + b"\r\n")
PY

python3 - "$c" "$work/EDGE.want" <<'PY'
# The copy file of a search for "needle" in C:\EDGE\*.*, as the rules make it: the files in the
# order of their upper-cased names; for each with a match its five header lines, then the line of
# each 70-byte block (counted from byte 0) that holds the text wholly, in any letter case, its
# bytes 01h-0Eh and 1Ah made blanks.
import os, random, sys
c, want = sys.argv[1:3]
edge = os.path.join(c, "EDGE")
os.makedirs(edge)
rng = random.Random(70)
filler = b"abcfghijk \r\n\t\x1a\x00"  # no letter of the text


def body(size, needles):
    data = bytearray(rng.choice(filler) for _ in range(size))
    for at in needles:
        data[at:at + 6] = b"NeEdLe"
    return bytes(data)


def around(*boundaries):
    # At each boundary: the text across it, and wholly inside the block before and the block after.
    return [at for b in boundaries for at in (b - 70, b - 3, b + 64)]


piece = 256 * 1024 // 70 * 70  # what a worker looks through at once
chunk = 59918 * 70  # what the scan sees at once
files = {
    "A.TXT": body(700, [0, 71, 134, 203, 275, 345, 414, 490, 560 + 64]),
    "B.TXT": body(70, [64]),
    "C.TXT": body(140, [65, 134]),
    "D.TXT": body(141, [135]),
    "MID.DAT": body(600000, around(piece, 2 * piece)),
    "BIG.DAT": body(2500000, around(piece, 2500000 // 2 // 70 * 70, 1250080 + 70 * 9)),
    "HUGE.DAT": body(chunk + 300000, around(chunk // 2 // 70 * 70, chunk) + [chunk + 299990]),
}
upper = bytes.maketrans(b"abcdefghijklmnopqrstuvwxyz", b"ABCDEFGHIJKLMNOPQRSTUVWXYZ")
blanks = bytes.maketrans(bytes(list(range(1, 15)) + [0x1A]), b" " * 15)
copy = b""
for name in sorted(files, key=str.upper):
    data = files[name]
    with open(os.path.join(edge, name), "wb") as f:
        f.write(data)
    lines = [b"--  " + data[at:at + 70].translate(blanks) + b"\r\n"
             for at in range(0, len(data), 70) if b"NEEDLE" in data[at:at + 70].translate(upper)]
    if lines:
        copy += (b"\x00\r\n" + b"\xc4" * 50 + b"\r\nFILE: C:\\EDGE\\" + name.encode() +
                 b"\r\nSEARCHING FOR ** NEEDLE **\r\n \r\n" + b"".join(lines))
with open(want, "wb") as f:
    f.write(copy)
PY

passed=0
failed=0
# The thread counts the new build runs with besides the reference: one worker (no read-ahead,
# windows searched in halves), two, more than a default would give, and the default; and the
# default on two processors (one worker, and the program's thread does queued work itself while it
# waits for it), where this machine lets the run have two.
thread_counts=(1 2 8 default)
two_processors="$(python3 -c 'import os; a = sorted(os.sched_getaffinity(0)); print(",".join(map(str, a[:2])) if len(a) >= 2 else "")')"
if [ -n "$two_processors" ] && command -v taskset >/dev/null; then
    thread_counts+=(two-processors)
fi
# run WHICH BIN THREADS ENV TAIL [LAUNCHER...]: one run from a fresh copy file, its screen, copy
# file and status kept as $work/WHICH.*.
run() {
    local which="$1" bin="$2" threads="$3" env="$4" tail="$5"
    shift 5
    rm -f "$c/OUT.TXT" "$c/T/OUT.TXT"
    local status=0
    (cd "$c" && env -u SIFTER_THREADS SIFTER_DRIVE_C="$c" $threads $env "$@" "$bin/sifter" $tail \
        >"$work/$which.screen" 2>"$work/$which.err") || status=$?
    echo "$status" >"$work/$which.status"
    : >"$work/$which.copy"
    local out
    for out in "$c/OUT.TXT" "$c/T/OUT.TXT"; do
        if [ -f "$out" ]; then cat "$out" >>"$work/$which.copy"; fi
    done
    rm -f "$c/T/OUT.TXT"
}
# run_at N ENV TAIL: the tail run by this build with N worker threads ("default": the number it
# takes itself; "two-processors": that on two processors), kept as $work/new.*.
run_at() {
    local threads="SIFTER_THREADS=$1" launcher=()
    [ "$1" = default ] && threads=""
    if [ "$1" = two-processors ]; then
        threads=""
        launcher=(taskset -c "$two_processors")
    fi
    run new "$SIFTER_BIN_DIR" "$threads" "$2" "$3" "${launcher[@]}"
}
# verdict NAME PROBLEM: PASS, or FAIL with the problem; false on a failure.
verdict() {
    if [ -z "$2" ]; then
        echo "PASS  $1"
        passed=$((passed + 1))
        return 0
    fi
    echo "FAIL  $1: $2"
    failed=$((failed + 1))
    return 1
}

# compare NAME ENV TAIL: the tail run by the reference and by this build at every thread count.
compare() {
    local name="$1" env="$2" tail="$3" n part bad=""
    run reference "$reference" "$reference_env" "$env" "$tail"
    for n in "${thread_counts[@]}"; do
        run_at "$n" "$env" "$tail"
        # Standard error is left out: its diagnostics are newer than many a reference build.
        for part in screen copy status; do
            cmp -s "$work/reference.$part" "$work/new.$part" || bad="$bad $part ($n threads)"
        done
        if [ -n "$bad" ]; then break; fi
    done
    verdict "$name" "${bad:+differs in$bad}" ||
        diff <(tr '\r' '\n' <"$work/reference.screen") <(tr '\r' '\n' <"$work/new.screen") | head -n 10 || true
}

# expect NAME ENV TAIL: the tail, with the copy file C:\OUT.TXT and nothing on the screen, run by
# this build at every thread count, gives the copy file of the rules and status 0.
expect() {
    local name="$1" env="$2" tail="$3" n bad=""
    for n in 0 "${thread_counts[@]}"; do
        run_at "$n" "$env" "$tail"
        cmp -s "$work/EDGE.want" "$work/new.copy" || bad="$bad copy ($n threads)"
        [ "$(cat "$work/new.status")" = 0 ] || bad="$bad status $(cat "$work/new.status") ($n threads)"
        [ ! -s "$work/new.screen" ] || bad="$bad screen ($n threads)"
        if [ -n "$bad" ]; then break; fi
    done
    verdict "$name" "${bad:+differs from the rules in$bad}" ||
        cmp "$work/EDGE.want" "$work/new.copy" || true
}

set -f
expect "block boundaries by the rules, pattern" "" 'C:\EDGE\*.* "needle" //C:\OUT.TXT'
expect "block boundaries by the rules, companion lister" "" 'C:\EDGE\*.* -r "needle" //C:\OUT.TXT'
expect "block boundaries by the rules, built-in walk" "SIFTER_PATH=C:\\NOLSX" \
    'C:\EDGE\*.* -r "needle" //C:\OUT.TXT'
compare "recursive, companion lister" "" 'C:\T\*.* -r "needle" /C:\OUT.TXT'
compare "recursive, built-in walk" "SIFTER_PATH=C:\\NOLSX" 'C:\T\*.* -r "needle" /C:\OUT.TXT'
compare "recursive with a mask, companion" "" 'C:\T\*.TXT -r "NEEDLE" /C:\OUT.TXT'
compare "recursive with a mask, walk" "SIFTER_PATH=C:\\NOLSX" 'c:\t\f*.* -r "needle" /C:\OUT.TXT'
compare "recursive, screen off" "" 'C:\T\*.* -r "needle" //C:\OUT.TXT'
compare "search file" "" '-C:\LIST.DAT "needle" /C:\OUT.TXT'
compare "search file, screen off" "" '-C:\LIST.DAT "alpha" //C:\OUT.TXT'
compare "pattern" "" 'C:\T\*.TXT "needle" /C:\OUT.TXT'
compare "pattern without matches" "" 'C:\T\*.ZZZ "needle"'
# The copy file among the files searched: read as written so far, never ahead.
compare "copy file in the tree" "" 'C:\T\*.* -r "needle" /C:\T\OUT.TXT'
compare "copy file in the pattern" "" 'C:\T\*.* "needle" //C:\T\OUT.TXT'
set +f
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
