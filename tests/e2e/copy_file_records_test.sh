#!/usr/bin/env bash
# Runs at once on one copy file never mix their records: each file's record (its five header
# lines and its block lines) goes out whole, however long it is and whoever else appends.
source "$(dirname "$0")/lib.sh"

c="$E2E_WORK/c"
# Four runs, each over four files of its own; every block of a file names that file's letter, and
# each record is over 64 KiB (1,000 block lines).
letters=(A B C D E F G H I J K L M N O P)
for run in 0 1 2 3; do
    mkdir -p "$c/R$run"
    for f in 0 1 2 3; do
        letter=${letters[run * 4 + f]}
        block="needle $(printf "$letter%.0s" {1..63})"
        for ((n = 0; n < 1000; n++)); do printf '%s' "$block"; done >"$c/R$run/$letter.TXT"
    done
done

for attempt in 1 2 3; do
    rm -f "$c/SAME.LOG"
    pids=()
    for run in 0 1 2 3; do
        (cd "$c" && env -i PATH=/usr/bin:/bin LANG=C.UTF-8 "$SIFTER_BIN_DIR/sifter" \
            "C:\\R$run\\*.TXT \"needle\" //C:\\SAME.LOG" </dev/null >/dev/null 2>&1) &
        pids+=($!)
    done
    for pid in "${pids[@]}"; do wait "$pid" || { echo "FAIL: a run ended with status $?" >&2; exit 1; }; done

    # Each record: the header's FILE line, then 1,000 block lines of that file's letter alone.
    tr -d '\r' <"$c/SAME.LOG" >"$E2E_WORK/lines"
    problem=$(awk '
        function fault(what) { print what; said = 1; exit }
        /^FILE: / { if (file != "" && lines != 1000) fault(file ": " lines " lines")
                    file = $2; letter = substr(file, length(file) - 4, 1); lines = 0; records++; next }
        /^--  needle / { if (substr($0, 12, 1) != letter) fault(file ": a line of another file")
                         lines++ }
        END { if (said) exit
              if (lines != 1000) print file ": " lines " lines"
              else if (records != 16) print records " records" }' "$E2E_WORK/lines")
    [[ -z "$problem" ]] || { echo "FAIL: attempt $attempt: records mixed: $problem" >&2; exit 1; }
done
e2e_pass
