#!/usr/bin/env bash
# Text inside archives and compressed files, as a user meets it (SIFTER_ARCHIVES): a table of
# formats, each member reported as a file of its bytes would be under its own header; the same
# copy file with any number of threads; a damaged archive ends its member alone; a gzip bomb and
# nested zips stay within bounded memory; a bad setting stops either program before anything is
# searched or drawn, with status 2 and one line on standard error.
source "$(dirname "$0")/lib.sh"

c="$E2E_WORK/c"
mkdir -p "$c"
printf 'an invoice of today\r\n' >"$c/NOTE.TXT"

fail() {
    echo "FAIL: $1" >&2
    printf 'status %s\nstandard output:\n%s\nstandard error:\n%s\n' "${rc:-}" "${out:-}" "${err:-}" >&2
    exit 1
}

# run SETTING PROGRAM ARGS...: the program in C: with plain output and SIFTER_ARCHIVES set to
# SETTING ("-" leaves it unset), and the settings in extra; out, err, rc.
extra=()
run() { e2e_run_setting SIFTER_ARCHIVES "$@"; }

accepted="accepted values: on, off (default off)"
bad=(
    "yes|sifter: SIFTER_ARCHIVES=\"yes\": unknown value; $accepted"
    "ON|sifter: SIFTER_ARCHIVES=\"ON\": unknown value; $accepted"
)
for entry in "${bad[@]}"; do
    value=${entry%%|*} expected=${entry#*|}
    run "$value" sifter 'C:\NOTE.TXT "invoice" /C:\OUT.TXT'
    [[ $rc -eq 2 ]] || fail "'$value': exit status"
    [[ -z "$out" ]] || fail "'$value': something was drawn"
    [[ "$err" == "$expected" ]] || fail "'$value': standard error, expected: $expected"
    [[ ! -e "$c/OUT.TXT" ]] || fail "'$value': the copy file was opened"
    run "$value" sifterp
    [[ $rc -eq 2 && "$err" == "${expected/sifter:/sifterp:}" ]] || fail "'$value': sifterp"
done
for value in - "" off on; do
    run "$value" sifter 'C:\NOTE.TXT "invoice"'
    [[ $rc -eq 0 && "$out" == *"--  an invoice of today"* && -z "$err" ]] || fail "'$value': a plain file"
done
make="$SIFTER_BIN_DIR/make_archive"
d="$E2E_WORK/d"   # each archive's members as plain files, in a directory of its name (drive D:)
mkdir -p "$d"
declare -A members   # the paths of each archive's members as a search meets them, in order

# member ARCHIVE PATH TEXT...: a member's bytes, lines of text with CR LF, in D:\ARCHIVE\PATH.
member() {
    local archive="$1" path="$2"; shift 2
    mkdir -p "$(dirname "$d/$archive/$path")"
    : >"$d/$archive/$path"
    local line
    for line in "$@"; do printf '%s\r\n' "$line" >>"$d/$archive/$path"; done
    members["$archive"]+="$path "
}
# pack ARCHIVE FORMAT FILTERS NAME=FILE...: C:\ARCHIVE made with make_archive.
pack() {
    local archive="$1" format="$2" filters="$3"; shift 3
    "$make" "$c/$archive" "$format" "$filters" "$@" || fail "making $archive"
}
# paths_of ARCHIVE PATH...: NAME=FILE for each member of D:\ARCHIVE.
paths_of() {
    local archive="$1" path; shift
    for path in "$@"; do printf '%s=%s\n' "$path" "$d/$archive/$path"; done
}

filler="$(printf 'lorem ipsum dolor sit amet %.0s' {1..40})"
member REPORT.DOCX '[Content_Types].xml' '<Types><Default Extension="xml"/></Types>'
member REPORT.DOCX word/document.xml "<w:body>$filler" "<w:t>Invoice 2024-117: total due</w:t>" "$filler"
member REPORT.DOCX word/styles.xml "<w:styles>$filler</w:styles>"
mapfile -t list < <(paths_of REPORT.DOCX '[Content_Types].xml' word/document.xml word/styles.xml)
pack REPORT.DOCX zip - word/ "${list[@]}"
member SRC.TGZ src/main.c 'int main(void) { return invoice(); }'
member SRC.TGZ src/README 'no text here'
mapfile -t list < <(paths_of SRC.TGZ src/main.c src/README)
pack SRC.TGZ pax gzip src/ "${list[@]}" src/link@main.c
singles=(gzip:SYSLOG.2.GZ bzip2:DATA.BZ2 xz:DATA.XZ zstd:DATA.ZST lz4:DATA.LZ4)
for single in "${singles[@]}"; do
    name="${single#*:}"
    printf '%s\r\nJan 5 invoice mailed\r\n%s\r\n' "$filler" "$filler" >"$d/$name.data"
    pack "$name" raw "${single%%:*}" "data=$d/$name.data"
    members["$name"]=""
    cp "$d/$name.data" "$d/$name"
done
member ARCH.7Z notes/a.txt "$filler" "an INVOICE in a 7z"
member ARCH.7Z notes/b.txt "nothing"
mapfile -t list < <(paths_of ARCH.7Z notes/a.txt notes/b.txt)
pack ARCH.7Z 7zip - "${list[@]}"
member NESTED.ZIP INNER.ZIP/README.TXT "the invoice, two archives deep"
member NESTED.ZIP top.txt "invoice at the top"
"$make" "$E2E_WORK/INNER.ZIP" zip - "README.TXT=$d/NESTED.ZIP/INNER.ZIP/README.TXT" || fail inner
pack NESTED.ZIP zip - "INNER.ZIP=$E2E_WORK/INNER.ZIP" "top.txt=$d/NESTED.ZIP/top.txt"
archives=(REPORT.DOCX SRC.TGZ "${singles[@]#*:}" ARCH.7Z NESTED.ZIP)

# The copy file an archive should give: each member searched as a plain file of D:, in the
# archive's order, its header then on C: (a compressed stream: the file itself).
expected_copy() {
    local archive="$1" path names=()
    if [[ -z "${members[$archive]}" ]]; then names=("D:\\$archive"); fi
    for path in ${members[$archive]}; do names+=("D:\\$archive\\${path//\//\\}"); done
    rm -f "$c/EXPECTED.TXT"
    for path in "${names[@]}"; do
        (cd "$c" && env -i PATH=/usr/bin:/bin LANG=C.UTF-8 SIFTER_DRIVE_C="$c" SIFTER_DRIVE_D="$d" \
            "$SIFTER_BIN_DIR/sifter" "$path \"invoice\" //C:\\EXPECTED.TXT" </dev/null) || true
    done
    sed 's/^FILE: D:/FILE: C:/' "$c/EXPECTED.TXT"
}
for archive in "${archives[@]}"; do
    rm -f "$c/OUT.TXT"
    run on sifter "C:\\$archive \"invoice\" //C:\\OUT.TXT"
    [[ $rc -eq 0 && -z "$err" ]] || fail "$archive: status or standard error"
    diff "$c/OUT.TXT" <(expected_copy "$archive") >&2 || fail "$archive: the copy file"
    # Without the setting the archive is its own bytes (zstd and lz4 may keep the word as it is).
    if ! grep -qai invoice "$c/$archive"; then
        run - sifter "C:\\$archive \"invoice\""
        [[ $rc -eq 1 && "$out" == *"INVOICE --NOT FOUND"* ]] || fail "$archive: searched as bytes"
    fi
done
rm -f "$c/OUT.TXT" "$c/EXPECTED.TXT"

# A tree of archives among plain files gives the same copy file with no worker threads, one and
# the default number. The workers pass by plain files without the text, never an archive named
# as a plain file (told by content: its bytes hold no "invoice" for the look to mark).
mkdir -p "$c/TREE/SUB"
for archive in "${archives[@]}"; do cp "$c/$archive" "$c/TREE/SUB/$archive"; done
cp "$c/REPORT.DOCX" "$c/TREE/A.DOCX"
cp "$c/REPORT.DOCX" "$c/TREE/LETTER.TXT"
cp "$c/SYSLOG.2.GZ" "$c/TREE/SUB/LOG.TXT"
for k in $(seq 1 40); do
    printf 'plain %d invoice\r\n' "$k" >"$c/TREE/P$k.TXT"
    printf 'plain %d, nothing wanted\r\n' "$k" >"$c/TREE/SUB/N$k.TXT"
done
for threads in 0 1 default; do
    extra=()
    [[ $threads == default ]] || extra=("SIFTER_THREADS=$threads")
    run on sifter "C:\\TREE\\*.* -r \"invoice\" //C:\\T$threads.TXT"
    [[ $rc -eq 0 && -z "$err" ]] || fail "$threads threads: status or standard error"
done
extra=()
cmp "$c/T0.TXT" "$c/T1.TXT" || fail "one thread and none"
cmp "$c/T0.TXT" "$c/Tdefault.TXT" || fail "the default threads and none"
grep -q 'FILE: C:\\TREE\\SUB\\NESTED.ZIP\\INNER.ZIP\\README.TXT' "$c/T0.TXT" || fail "the tree's nested zip"
for threads in 0 1 default; do
    grep -q 'FILE: C:\\TREE\\LETTER.TXT\\WORD\\DOCUMENT.XML' "$c/T$threads.TXT" &&
        grep -q 'FILE: C:\\TREE\\SUB\\LOG.TXT' "$c/T$threads.TXT" ||
        fail "$threads threads: an archive named as a plain file"
done
# A damaged archive ends its member alone: the members before keep their reports, standard error
# names the archive, the member and the reason, the next file is searched, and the status is 2.
printf 'the invoice before\r\n' >"$E2E_WORK/first.txt"
for k in $(seq 1 4000); do printf 'line %d of the member cut short\r\n' "$k"; done >"$E2E_WORK/second.txt"
"$make" "$E2E_WORK/whole.tgz" pax gzip "a.txt=$E2E_WORK/first.txt" "b.txt=$E2E_WORK/second.txt" ||
    fail "making whole.tgz"
mkdir -p "$c/CUT"
head -c "$(($(stat -c %s "$E2E_WORK/whole.tgz") * 2 / 3))" "$E2E_WORK/whole.tgz" >"$c/CUT/A.TGZ"
printf 'the invoice after\r\n' >"$c/CUT/B.TXT"
run on sifter 'C:\CUT\*.* "invoice"'
[[ $rc -eq 2 ]] || fail "damaged: exit status"
[[ "$out" == *"FILE: C:\\CUT\\A.TGZ\\A.TXT"*"--  the invoice before"*"FILE: C:\\CUT\\B.TXT"*"--  the invoice after"* ]] ||
    fail "damaged: the reports around it"
[[ "$err" == "sifter: cannot read C:\\CUT\\A.TGZ ($c/CUT/A.TGZ): member b.txt: truncated gzip input (passed over)" ]] ||
    fail "damaged: standard error"

# Memory stays bounded whatever a member expands to: a gzip of 1 GiB of zeros with the text at
# its end, and nested zips of 16 MiB members. Peak memory (resident) stays under 256 MiB.
peak() {  # peak ARGS...: runs sifter in C: with the setting on; out, rc and kib, its peak
    rc=0
    kib=$(cd "$c" && env -i PATH=/usr/bin:/bin LANG=C.UTF-8 SIFTER_ARCHIVES=on python3 -c '
import resource, subprocess, sys
run = subprocess.run(sys.argv[2:], stdout=open(sys.argv[1], "wb"), stdin=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, run.returncode)
' "$E2E_WORK/peak.out" "$SIFTER_BIN_DIR/sifter" "$@")
    rc=${kib#* } kib=${kib% *}
    echo "peak $kib KiB: $*" >&2
    out=$(cat "$E2E_WORK/peak.out")
}
mkdir -p "$c/BOMB"
head -c 64M /dev/zero | gzip -9 >"$E2E_WORK/z64.gz"
{ for k in $(seq 16); do cat "$E2E_WORK/z64.gz"; done; printf '..........the needle at the end\n' | gzip; } >"$c/BOMB/ZEROS.GZ"
peak 'C:\BOMB\ZEROS.GZ "needle"'
[[ $rc -eq 0 && "$out" == *"--  "*"the needle at the end"* ]] || fail "gzip bomb: the report"
((kib < 256 * 1024)) || fail "gzip bomb: peak memory $kib KiB"
head -c 16M /dev/zero >"$E2E_WORK/z16"
inner=()
for k in 1 2 3 4; do inner+=("z$k=$E2E_WORK/z16"); done
"$make" "$E2E_WORK/level2.zip" zip - "${inner[@]}" "needle.txt=$E2E_WORK/first.txt" || fail "level2"
"$make" "$E2E_WORK/level1.zip" zip - a.zip="$E2E_WORK/level2.zip" b.zip="$E2E_WORK/level2.zip" || fail "level1"
"$make" "$c/BOMB/NESTED.ZIP" zip - x.zip="$E2E_WORK/level1.zip" y.zip="$E2E_WORK/level1.zip" || fail "nested"
peak 'C:\BOMB\NESTED.ZIP "invoice"'
[[ $rc -eq 0 && $(grep -c "the invoice before" <<<"$out") -eq 4 ]] || fail "nested zips: the reports"
((kib < 256 * 1024)) || fail "nested zips: peak memory $kib KiB"
e2e_pass
