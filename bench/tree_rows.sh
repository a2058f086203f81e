# The tree rows of bench/compare (sourced by it, after its own rows): sifter searching whole
# directory trees, with the companion lister and with the built-in walk, side by side with
# ripgrep and GNU grep; a search file of 100,000 entries; system calls per scanned file; the
# companion lister against find. Uses bench/compare's bench, q, work, sifter, scale and wants.

# tree_inputs DIR FILES DIRS: a deterministic tree of FILES small text files in DIRS directories,
# "needle" (in mixed letter case) in about one file in a thousand.
tree_inputs() {
    python3 - "$1" "$2" "$3" <<'PY'
import os, random, sys
root, files, dirs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
done = root + ".complete"  # beside the tree: a hidden file in it would be searched too
if os.path.exists(done):
    sys.exit(0)
rng = random.Random(17)
made = [root]
os.makedirs(root, exist_ok=True)
for i in range(dirs - 1):
    d = os.path.join(rng.choice(made), f"d{i:04d}")
    os.makedirs(d, exist_ok=True)
    made.append(d)
words = "alpha beta gamma delta search file block text report copy screen drive".split()
spellings = ("needle", "NEEDLE", "Needle", "nEEdLe")
for i in range(files):
    body = " ".join(rng.choice(words) for _ in range(rng.randint(30, 500)))
    if i % 997 == 0:
        body = body[:100] + " " + spellings[i % 4] + " " + body[100:]
    with open(os.path.join(made[i % len(made)], f"f{i:05d}.txt"), "w") as f:
        f.write(body + "\n")
open(done, "w").close()
PY
}

# tree_list DIR ENTRIES FILE [FILES]: the search file, the tree's files (its first FILES of them,
# when given and not 0), one DOS path a line, over and over up to ENTRIES lines.
tree_list() {
    python3 - "$1" "$2" "$3" "${4:-0}" <<'PY'
import os, sys
root, entries, out, distinct = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4])
names = []
for d, subdirs, files in os.walk(root):
    subdirs.sort()
    for f in sorted(files):
        if f.startswith("."):
            continue
        rel = os.path.relpath(os.path.join(d, f), os.path.dirname(root))
        names.append("C:\\" + rel.replace("/", "\\"))
if distinct:
    names = names[:distinct]
with open(out, "w", newline="") as f:
    for k in range(entries):
        f.write(names[k % len(names)] + "\r\n")
PY
}

# Two processors this program may run on (the first two of its affinity mask), for the rows
# that run sifter and ripgrep both under `taskset`; empty when there are fewer, or no taskset.
two_cpus() {
    command -v taskset >/dev/null 2>&1 || return 0
    python3 -c 'import os
c = sorted(os.sched_getaffinity(0))
print(",".join(map(str, c[:2])) if len(c) >= 2 else "")'
}

# tree_group GROUP DIR TAIL-DIR: one side-by-side run over a tree; TAIL-DIR is how sifter names
# it (C:\tree, or I: for a drive of its own given in $tree_env).
tree_group() {
    local group="$1" dir="$2" place="$3"
    local s lister cpus
    s="$tree_env $(q "$sifter")"
    lister="$(dirname "$sifter")/../libexec/sifter/LSX\$.COM"
    local search="$place\\*.* -r \"needle\" //C:\\out.txt"
    local rows=(
        "sifter -r (companion)" "$s $(q "$search")"
        "sifter -r (walk)" "SIFTER_PATH='C:\\nolsx' $s $(q "$search")"
        "rg -j1" "rg -j1 -i -F -c -a -uuu needle $(q "$dir")"
        "rg" "rg -i -F -c -a -uuu needle $(q "$dir")"
        "rg --sort path" "rg --sort path -i -F -c -a -uuu needle $(q "$dir")"
        "grep -r" "grep -r -c -i -F needle $(q "$dir")"
        "find -type d" "find $(q "$dir") -type d"
    )
    if [ -x "$lister" ]; then
        rows+=("lister (LSX\$.COM)" "$tree_env $(q "$lister") $(q "$place\\*.*")")
    fi
    cpus="$(two_cpus)"
    if [ -n "$cpus" ]; then
        rows+=("sifter -r (companion), 2 CPUs" "$tree_env taskset -c $cpus $(q "$sifter") $(q "$search")"
            "rg, 2 CPUs" "taskset -c $cpus rg -i -F -c -a -uuu needle $(q "$dir")")
    fi
    bench "$group" "${rows[@]}"

    # The copy file at every thread count, both routes, against the one at SIFTER_THREADS=0.
    : >"$work/$group.same"
    local how env t reference
    for how in companion walk; do
        env=""
        [ "$how" = walk ] && env="SIFTER_PATH=C:\\nolsx"
        reference=""
        for t in 0 1 2 8 default; do
            rm -f "$work/out.txt"
            if [ "$t" = default ]; then
                eval "env -u SIFTER_THREADS $env $tree_env $(q "$sifter") $(q "$search")" >/dev/null 2>&1 || true
            else
                eval "SIFTER_THREADS=$t $env $tree_env $(q "$sifter") $(q "$search")" >/dev/null 2>&1 || true
            fi
            sum="$(md5sum <"$work/out.txt" 2>/dev/null | cut -d' ' -f1)"
            [ -z "$reference" ] && reference="$sum"
            printf '%s\t%s\t%s\n' "$how" "$t" "$([ "$sum" = "$reference" ] && echo same || echo DIFFERENT)" >>"$work/$group.same"
        done
    done
    rm -f "$work/out.txt"

    # System calls per scanned file, and directory reads per directory, from one run each under
    # strace -f (the companion, when run as a program, counted with its caller).
    : >"$work/$group.calls"
    if command -v strace >/dev/null 2>&1; then
        local tail scanned calls reads dirs
        dirs="$(find "$dir" -type d | wc -l)"
        for how in companion walk; do
            env=""
            [ "$how" = walk ] && env="SIFTER_PATH=C:\\nolsx"
            tail="$place\\*.* -r \"needle\""
            rm -f "$work/out.txt"
            scanned="$(eval "$env $tree_env $(q "$sifter") $(q "$tail")" | grep -c '^FILE: ' || true)"
            rm -f "$work/out.txt"
            eval "$env $tree_env strace -f -c -o $(q "$work/$group.strace") $(q "$sifter") \
                $(q "$tail //C:\\out.txt")" >/dev/null 2>&1 || true
            calls="$(awk '$NF == "total" { print $4 }' "$work/$group.strace")"
            reads="$(awk '$NF == "getdents64" { print $4 }' "$work/$group.strace")"
            printf '%s\t%s\t%s\t%s\t%s\n' "$how" "$scanned" "$calls" "${reads:-0}" "$dirs" >>"$work/$group.calls"
        done
        rm -f "$work/out.txt"
    fi
}

# bench_list NAME FILE: the search file FILE at several thread counts, side by side.
bench_list() {
    local group="$1" file="$2" t rows=()
    local tail="-C:\\$file \"needle\" //C:\\out.txt"
    rows+=("default" "env -u SIFTER_THREADS $(q "$sifter") $(q "$tail")")
    for t in 0 1 2 8; do
        rows+=("SIFTER_THREADS=$t" "SIFTER_THREADS=$t $(q "$sifter") $(q "$tail")")
    done
    local cpus
    cpus="$(two_cpus)"
    if [ -n "$cpus" ]; then
        rows+=("default, 2 CPUs" "env -u SIFTER_THREADS taskset -c $cpus $(q "$sifter") $(q "$tail")"
            "SIFTER_THREADS=0, 2 CPUs" "SIFTER_THREADS=0 taskset -c $cpus $(q "$sifter") $(q "$tail")")
    fi
    bench "$group" "${rows[@]}"
    : >"$work/$group.calls"
    if command -v strace >/dev/null 2>&1; then
        rm -f "$work/out.txt"
        strace -f -c -o "$work/$group.strace" "$sifter" "$tail" >/dev/null 2>&1 || true
        printf 'search file\t%s\t%s\n' "$(grep -c . "$work/$file")" \
            "$(awk '$NF == "total" { print $4 }' "$work/$group.strace")" >"$work/$group.calls"
        rm -f "$work/out.txt"
    fi
}

tree_rows() {
    local tree_files=10000 tree_dirs=1000 big_files=60000 big_dirs=8000 list_entries=100000
    # --quick (a size scale of 64 or more): a tenth of the trees and of the search files.
    if [ "$scale" -ge 64 ]; then
        tree_files=1000 tree_dirs=100 big_files=6000 big_dirs=800 list_entries=10000
    fi
    mkdir -p "$work/nolsx"
    if wants tree; then
        echo "== generating a tree of $tree_files files in $tree_dirs directories"
        tree_inputs "$work/tree" "$tree_files" "$tree_dirs"
        tree_env=""
        tree_group tree "$work/tree" 'C:\tree'
        echo "== generating a tree of $big_files files in $big_dirs directories"
        tree_inputs "$work/big" "$big_files" "$big_dirs"
        tree_group big "$work/big" 'C:\big'
        tree_list "$work/tree" "$list_entries" "$work/list.dat" 0
        bench_list list list.dat
        # A list of fewer files, each named many times: 2,401 files, 40 times over.
        local distinct=2401
        [ "$scale" -ge 64 ] && distinct=240
        tree_list "$work/tree" $((distinct * 40)) "$work/list40.dat" "$distinct"
        bench_list list40 list40.dat
    fi
    # The system's C headers, when there are any (not in --quick: the tree is not ours to scale).
    if wants headers && [ "$scale" -lt 64 ] && [ -d /usr/include ]; then
        tree_env="SIFTER_DRIVE_I=/usr/include"
        tree_group headers /usr/include 'I:'
    fi
    # The system's shared libraries: a tree whose bytes are mostly in a few dozen big files.
    local libs=/usr/lib/x86_64-linux-gnu
    if wants libs && [ "$scale" -lt 64 ] && [ -d "$libs" ]; then
        tree_env="SIFTER_DRIVE_L=$libs"
        tree_group libs "$libs" 'L:'
    fi
    if wants archives; then
        archive_rows
    fi
}

# gz_inputs DIR FILES: FILES gzip-compressed logs of syslog-like lines (30-300 KiB each before
# compression), "needle" in about one in fifty.
gz_inputs() {
    python3 - "$1" "$2" <<'PY'
import gzip, os, random, sys
root, files = sys.argv[1], int(sys.argv[2])
done = root + ".complete"
if os.path.exists(done):
    sys.exit(0)
rng = random.Random(23)
hosts = ["alpha", "beta", "gamma", "delta"]
daemons = ["sshd", "cron", "kernel", "systemd", "postfix/smtpd", "dhclient", "nginx"]
words = "session opened closed for user root accepted publickey from port connection reset by peer timeout started stopped unit".split()
for i in range(files):
    d = os.path.join(root, f"host{i % 20:02d}")
    os.makedirs(d, exist_ok=True)
    lines, size, target = [], 0, rng.randint(30, 300) * 1024
    while size < target:
        line = (f"Jan {rng.randint(1, 28):2d} {rng.randint(0, 23):02d}:{rng.randint(0, 59):02d}:"
                f"{rng.randint(0, 59):02d} {rng.choice(hosts)} {rng.choice(daemons)}[{rng.randint(100, 99999)}]: "
                + " ".join(rng.choice(words) for _ in range(rng.randint(4, 14))) + "\n")
        lines.append(line)
        size += len(line)
    if i % 50 == 7:
        lines[len(lines) // 2] = lines[len(lines) // 2].rstrip("\n") + " Needle found\n"
    with gzip.open(os.path.join(d, f"syslog.{i:04d}.gz"), "wt", compresslevel=6) as f:
        f.write("".join(lines))
open(done, "w").close()
PY
}

# The archives rows: a tree of gzip-compressed logs searched inside (SIFTER_ARCHIVES=on) against
# ugrep -z, and the plain generated tree with the setting on and off.
archive_rows() {
    local files=2000
    [ "$scale" -ge 64 ] && files=100
    echo "== generating $files gzip-compressed logs"
    gz_inputs "$work/gzlogs" "$files"
    tree_inputs "$work/tree" 10000 1000
    local s="SIFTER_DRIVE_G=$(q "$work/gzlogs") $(q "$sifter")"
    local search="G:\\*.* -r \"needle\" //C:\\out.txt" plain="C:\\tree\\*.* -r \"needle\" //C:\\out.txt"
    bench archives \
        "sifter, archives on" "SIFTER_ARCHIVES=on $s $(q "$search")" \
        "sifter, archives off" "SIFTER_ARCHIVES=off $s $(q "$search")" \
        "ugrep -z" "ugrep -z -c -i -F -r needle $(q "$work/gzlogs")" \
        "plain tree, archives on" "SIFTER_ARCHIVES=on $(q "$sifter") $(q "$plain")" \
        "plain tree, archives off" "SIFTER_ARCHIVES=off $(q "$sifter") $(q "$plain")"
}

# The archives rows' part of the summary.
archive_summary() {
    [ -f "$work/archives.json" ] || return 0
    python3 - "$work" <<'PY'
import json, os, sys
work = sys.argv[1]
m = {r["command"]: r["median"] for r in json.load(open(os.path.join(work, "archives.json")))["results"]}
print("Inside archives: gzip-compressed logs (SIFTER_ARCHIVES=on) and the plain tree")
for name, median in m.items():
    print(f"  {name:<44} {median:8.3f}s")
def ratio(label, a, b, target):
    r = a / b
    print(f"  {label:<44} {r:7.2f}   target <= {target:.2f}: {'met' if r <= target else 'MISSED'}")
ratio("sifter, archives on / ugrep -z", m["sifter, archives on"], m["ugrep -z"], 1.0)
ratio("plain tree, on / off", m["plain tree, archives on"], m["plain tree, archives off"], 1.05)
print()
PY
}

# The tree rows' part of the summary: medians, the ratios and their targets.
tree_summary() {
    python3 - "$work" <<'PY'
import json, os, sys
work = sys.argv[1]
verdicts = []

def verdict(label, ok):
    verdicts.append((f"{group}: {label}", ok))
    return "met" if ok else "MISSED"

def ratio(label, a, b, target=None):
    if not a or not b:
        return
    r = a / b
    text = f"  {label:<44} {r:7.2f}"
    if target is not None:
        text += f"   target <= {target:.2f}: {verdict(label, r <= target)}"
    print(text)

titles = {"tree": "Generated tree", "big": "Generated tree, 60,000 files in 8,000 directories",
          "libs": "The system's shared libraries (/usr/lib/x86_64-linux-gnu)",
          "headers": "The system's C headers (/usr/include)",
          "list": "Search file of single-file entries", "list40": "Search file of 2,401 files, 40 times over"}
for group in ("tree", "big", "headers", "libs", "list", "list40"):
    path = os.path.join(work, group + ".json")
    if not os.path.exists(path):
        continue
    m = {r["command"]: r["median"] for r in json.load(open(path))["results"]}
    memory, kib_of = {}, {}
    for line in open(os.path.join(work, group + ".mem")):
        name, kib = line.rstrip("\n").split("\t")
        memory[name] = f"{int(kib) / 1024:9.1f}" if kib.isdigit() else f"{'?':>9}"
        kib_of[name] = int(kib) if kib.isdigit() else None
    print(titles[group])
    print(f"  {'command':<44} {'median':>9} {'peak MiB':>9}")
    for name, median in m.items():
        print(f"  {name:<44} {median:8.3f}s {memory.get(name, '?'):>9}")
    if group.startswith("list"):
        # No thread count slower than none at all, the default least of all.
        zero = m.get("SIFTER_THREADS=0")
        for name in m:
            if name.startswith(("default", "SIFTER_THREADS=")) and "2 CPUs" not in name and name != "SIFTER_THREADS=0":
                ratio(f"{name} / SIFTER_THREADS=0", m[name], zero, 1.0)
        ratio("default / SIFTER_THREADS=0, 2 CPUs", m.get("default, 2 CPUs"), m.get("SIFTER_THREADS=0, 2 CPUs"), 1.0)
    else:
        s = m.get("sifter -r (companion)")
        ratio("sifter (companion) / rg", s, m.get("rg"), 0.8)
        ratio("sifter (companion) / rg, both on 2 CPUs", m.get("sifter -r (companion), 2 CPUs"), m.get("rg, 2 CPUs"), 0.9)
        # A tree of big files is bound by reading, which rg -j1 does as fast as anyone.
        small = group != "libs"
        ratio("sifter (companion) / rg -j1", s, m.get("rg -j1"), 0.5 if small else None)
        ratio("sifter (companion) / rg --sort path", s, m.get("rg --sort path"), 0.5 if small else None)
        ratio("sifter (companion) / grep -r", s, m.get("grep -r"))
        # The walk stops at 511 directories: its ratios are for reading only.
        w = m.get("sifter -r (walk)")
        ratio("sifter (walk) / rg -j1", w, m.get("rg -j1"))
        ratio("lister / find -type d", m.get("lister (LSX$.COM)"), m.get("find -type d"), 2.0)
        a, b = kib_of.get("sifter -r (companion)"), kib_of.get("rg")
        if a and b:
            print(f"  {'peak memory, sifter (companion) / rg':<44} {a / b:7.2f}   target <= 1.50: {verdict('peak memory / rg', a / b <= 1.5)}")
    same = os.path.join(work, group + ".same")
    if os.path.exists(same) and os.path.getsize(same) > 0:
        rows = [line.rstrip("\n").split("\t") for line in open(same)]
        differ = [f"{how} at {t}" for how, t, v in rows if v != "same"]
        print(f"  {'copy file at threads 0, 1, 2, 8, default':<44} {'same' if not differ else 'differs: ' + ', '.join(differ):>7}"
              f"   {verdict('copy file the same at every thread count', not differ)}")
    calls = os.path.join(work, group + ".calls")
    if os.path.exists(calls):
        for line in open(calls):
            fields = line.rstrip("\n").split("\t")
            how, scanned, total = fields[:3]
            if scanned.isdigit() and total.isdigit() and int(scanned) > 0:
                per = int(total) / int(scanned)
                print(f"  {'system calls per scanned file, ' + how:<44} {per:7.2f}"
                      f"   ({total} for {scanned} files) target <= 5: {verdict('system calls per file, ' + how, per <= 5)}")
            if len(fields) == 5 and fields[3].isdigit() and fields[4].isdigit() and int(fields[4]) > 0:
                per = int(fields[3]) / int(fields[4])
                # The walk reads at most 511 directories, so it is measured without a target.
                target = f"   target <= 2.5: {verdict('directory reads per directory, ' + how, per <= 2.5)}" if how == "companion" else ""
                print(f"  {'getdents64 per directory, ' + how:<44} {per:7.2f}   ({fields[3]} for {fields[4]} directories){target}")
    print()
missed = [label for label, ok in verdicts if not ok]
if verdicts:
    print("tree targets: " + ("all met" if not missed else "missed: " + ", ".join(missed)))
PY
}
