#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ (when needed) and runs each of them
# for SECONDS (default 60) on a copy of its seed corpus in fuzz/corpus/<target>/. Any finding (a
# crash, a sanitizer report, a broken property, a hang) fails the run; the input that caused it
# is kept in build-fuzz/fuzz/findings/<target>/ and shown.
#
#   fuzz/run.sh [SECONDS] [TARGET...]
#
# SIFTER_FUZZ_SEED fixes libFuzzer's random seed (CI does, so that a run can be repeated).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
build=build-fuzz

if ! command -v clang++ >/dev/null; then
    echo "fuzz/run.sh: clang++ is needed for the fuzz targets" >&2
    exit 1
fi
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

if [ "$#" -gt 0 ]; then
    targets=("$@")
else
    targets=()
    for source in fuzz/*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=()
for target in "${targets[@]}"; do
    findings="$build/fuzz/findings/$target"
    rm -rf "$findings"
    mkdir -p "$findings" "$work/$target"
    cp -r "fuzz/corpus/$target/." "$work/$target/"
    echo "== fuzz_$target: ${seconds}s"
    # Leak checking would slow the targets several times over; to look for leaks, run a target
    # by hand without detect_leaks=0.
    if ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1" \
        "$build/fuzz/fuzz_$target" "$work/$target" -max_total_time="$seconds" -timeout=20 \
        -rss_limit_mb=2048 -max_len=4096 -print_final_stats=1 \
        -artifact_prefix="$findings/" ${SIFTER_FUZZ_SEED:+-seed="$SIFTER_FUZZ_SEED"} \
        >"$work/$target.log" 2>&1; then
        grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units)' "$work/$target.log" || true
    else
        failed+=("$target")
        tail -n 60 "$work/$target.log"
        for artifact in "$findings"/*; do
            [ -f "$artifact" ] || continue
            echo "-- finding $artifact:"
            od -A d -c "$artifact" | head -n 20
        done
    fi
done

if [ "${#failed[@]}" -gt 0 ]; then
    echo "fuzz/run.sh: findings in: ${failed[*]}" >&2
    exit 1
fi
echo "fuzz/run.sh: no findings"
