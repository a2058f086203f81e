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

# The search file: the tree's files, one DOS path a line, over and over up to ENTRIES lines.
tree_list() {
    python3 - "$1" "$2" "$3" <<'PY'
import os, sys
root, entries, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
names = []
for d, subdirs, files in os.walk(root):
    subdirs.sort()
    for f in sorted(files):
        if f.startswith("."):
            continue
        rel = os.path.relpath(os.path.join(d, f), os.path.dirname(root))
        names.append("C:\\" + rel.replace("/", "\\"))
with open(out, "w", newline="") as f:
    for k in range(entries):
        f.write(names[k % len(names)] + "\r\n")
PY
}

# tree_group GROUP DIR TAIL-DIR: one side-by-side run over a tree; TAIL-DIR is how sifter names
# it (C:\tree, or I: for a drive of its own given in $tree_env).
tree_group() {
    local group="$1" dir="$2" place="$3"
    local s lister
    s="$tree_env $(q "$sifter")"
    lister="$(dirname "$sifter")/../libexec/sifter/LSX\$.COM"
    local rows=(
        "sifter -r (companion)" "$s $(q "$place\\*.* -r \"needle\" //C:\\out.txt")"
        "sifter -r (walk)" "SIFTER_PATH='C:\\nolsx' $s $(q "$place\\*.* -r \"needle\" //C:\\out.txt")"
        "rg -j1" "rg -j1 -i -F -c -a -uuu needle $(q "$dir")"
        "rg" "rg -i -F -c -a -uuu needle $(q "$dir")"
        "rg --sort path" "rg --sort path -i -F -c -a -uuu needle $(q "$dir")"
        "grep -r" "grep -r -c -i -F needle $(q "$dir")"
        "find -type d" "find $(q "$dir") -type d"
    )
    if [ -x "$lister" ]; then
        rows+=("lister (LSX\$.COM)" "$tree_env $(q "$lister") $(q "$place\\*.*")")
    fi
    bench "$group" "${rows[@]}"

    # System calls per scanned file, from one run under strace -c -f (the companion's included).
    : >"$work/$group.calls"
    if command -v strace >/dev/null 2>&1; then
        local how env tail scanned calls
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
            printf '%s\t%s\t%s\n' "$how" "$scanned" "$calls" >>"$work/$group.calls"
        done
    fi
}

tree_rows() {
    local tree_files=10000 tree_dirs=1000 list_entries=100000
    # --quick (a size scale of 64 or more): a tenth of the tree and of the search file.
    if [ "$scale" -ge 64 ]; then tree_files=1000 tree_dirs=100 list_entries=10000; fi
    mkdir -p "$work/nolsx"
    if wants tree; then
        echo "== generating a tree of $tree_files files in $tree_dirs directories"
        tree_inputs "$work/tree" "$tree_files" "$tree_dirs"
        tree_env=""
        tree_group tree "$work/tree" 'C:\tree'
        tree_list "$work/tree" "$list_entries" "$work/list.dat"
        bench list \
            "sifter -list ($list_entries)" "$(q "$sifter") $(q '-C:\list.dat "needle" //C:\out.txt')"
        if command -v strace >/dev/null 2>&1; then
            rm -f "$work/out.txt"
            strace -f -c -o "$work/list.strace" "$sifter" '-C:\list.dat "needle" //C:\out.txt' \
                >/dev/null 2>&1 || true
            printf 'search file\t%s\t%s\n' "$list_entries" \
                "$(awk '$NF == "total" { print $4 }' "$work/list.strace")" >"$work/list.calls"
        fi
    fi
    # The system's C headers, when there are any (not in --quick: the tree is not ours to scale).
    if wants headers && [ "$scale" -lt 64 ] && [ -d /usr/include ]; then
        tree_env="SIFTER_DRIVE_I=/usr/include"
        tree_group headers /usr/include 'I:'
    fi
}

# The tree rows' part of the summary: medians, the ratios and their targets.
tree_summary() {
    python3 - "$work" <<'PY'
import json, os, sys
work = sys.argv[1]
verdicts = []

def ratio(label, a, b, target=None):
    if not a or not b:
        return
    r = a / b
    text = f"  {label:<36} {r:7.2f}"
    if target is not None:
        ok = r <= target
        text += f"   target <= {target:.2f}: {'met' if ok else 'MISSED'}"
        verdicts.append((f"{group}: {label}", ok))
    print(text)

titles = {"tree": "Generated tree", "headers": "The system's C headers (/usr/include)",
          "list": "Search file"}
for group in ("tree", "headers", "list"):
    path = os.path.join(work, group + ".json")
    if not os.path.exists(path):
        continue
    m = {r["command"]: r["median"] for r in json.load(open(path))["results"]}
    memory = {}
    for line in open(os.path.join(work, group + ".mem")):
        name, kib = line.rstrip("\n").split("\t")
        memory[name] = f"{int(kib) / 1024:9.1f}" if kib.isdigit() else f"{'?':>9}"
    print(titles[group])
    print(f"  {'command':<36} {'median':>9} {'peak MiB':>9}")
    for name, median in m.items():
        print(f"  {name:<36} {median:8.3f}s {memory.get(name, '?'):>9}")
    if group != "list":
        for how in ("companion", "walk"):
            s = m.get(f"sifter -r ({how})")
            ratio(f"sifter ({how}) / rg -j1", s, m.get("rg -j1"), 0.8)
            ratio(f"sifter ({how}) / rg", s, m.get("rg"), 1.5)
            ratio(f"sifter ({how}) / rg --sort path", s, m.get("rg --sort path"), 0.5)
            ratio(f"sifter ({how}) / grep -r", s, m.get("grep -r"))
        ratio("lister / find -type d", m.get("lister (LSX$.COM)"), m.get("find -type d"), 2.0)
    calls = os.path.join(work, group + ".calls")
    if os.path.exists(calls):
        for line in open(calls):
            how, scanned, total = line.rstrip("\n").split("\t")
            if scanned.isdigit() and total.isdigit() and int(scanned) > 0:
                per = int(total) / int(scanned)
                ok = per <= 5
                verdicts.append((f"{group}: system calls per file, {how}", ok))
                print(f"  {'system calls per scanned file, ' + how:<36} {per:7.2f}"
                      f"   ({total} for {scanned} files) target <= 5: {'met' if ok else 'MISSED'}")
    print()
missed = [label for label, ok in verdicts if not ok]
if verdicts:
    print("tree targets: " + ("all met" if not missed else "missed: " + ", ".join(missed)))
PY
}
