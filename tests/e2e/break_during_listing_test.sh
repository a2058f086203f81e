#!/usr/bin/env bash
# Ctrl+C (SIGINT) while the companion of the tools directory lists a large tree in-process ends
# the run there, not once the whole tree is listed: the program is stopped while the list is
# being made (the redirection has made the file, nothing is written in it yet), sent SIGINT and
# continued. The list must stay unwritten, and the end is Ctrl+C's anywhere: status 130, nothing
# on standard error, the private work files removed.
set -euo pipefail
: "${SIFTER_BIN_DIR:?SIFTER_BIN_DIR must name the bin directory of the build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 - "$work" "$SIFTER_BIN_DIR/sifter" <<'PY'
import glob, os, signal, subprocess, sys, time
work, sifter = sys.argv[1], sys.argv[2]
c = os.path.join(work, "c")
# Enough directories that listing them takes a good while longer than catching the list's start.
for i in range(150):
    for j in range(200):
        os.makedirs(os.path.join(c, "T", "D%03d" % i, "E%03d" % j))
tmp = os.path.join(work, "tmp")

def fail(why):
    print("FAIL  " + why)
    sys.exit(1)

def run_once(attempt):
    os.makedirs(tmp, exist_ok=True)
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("SIFTER_") and k != "XDG_RUNTIME_DIR"}
    env.update(SIFTER_DRIVE_C=c, TMPDIR=tmp)
    env.pop("SIFTER_PATH", None)
    out = open(os.path.join(work, "out.txt"), "wb")
    err = open(os.path.join(work, "err.txt"), "wb")
    program = subprocess.Popen([sifter, r'C:\T\*.* "no such text" -r'], cwd=c, env=env,
                               stdin=subprocess.DEVNULL, stdout=out, stderr=err)
    listing = None
    deadline = time.monotonic() + 30
    while listing is None and program.poll() is None and time.monotonic() < deadline:
        found = glob.glob(os.path.join(tmp, "*", "DRCT$$$2.DAT"))
        if found:
            listing = found[0]
        else:
            time.sleep(0.0005)
    if listing is None:
        program.kill()
        fail("the recursive list was never made")
    os.kill(program.pid, signal.SIGSTOP)
    kept = os.path.join(work, "kept%d.dat" % attempt)
    try:
        os.link(listing, kept)  # outlives the removal of the work files
    except FileNotFoundError:
        os.kill(program.pid, signal.SIGCONT)
        program.wait()
        return False
    if os.path.getsize(kept) > 0:
        os.kill(program.pid, signal.SIGCONT)
        program.wait()
        return False  # the walk was over before the stop: nothing shown, try again
    os.kill(program.pid, signal.SIGINT)
    os.kill(program.pid, signal.SIGCONT)
    status = program.wait(timeout=60)
    out.close()
    err.close()
    if status != 130:
        fail("the run ended with status %d, not 130" % status)
    if os.path.getsize(kept) != 0:
        fail("the walk went on to the end of the tree after Ctrl+C: %d bytes of list"
             % os.path.getsize(kept))
    with open(os.path.join(work, "err.txt"), "rb") as e:
        said = e.read()
    if said:
        fail("standard error got: %r" % said[:200])
    with open(os.path.join(work, "out.txt"), "rb") as o:
        if b"FILE:" in o.read():
            fail("a file of the tree was searched")
    if os.listdir(tmp):
        fail("work files left: %s" % os.listdir(tmp))
    return True

for attempt in range(3):
    if run_once(attempt):
        print("PASS  Ctrl+C ends the in-process listing of a tree")
        sys.exit(0)
fail("the tree was listed before the program could be stopped, three times")
PY
