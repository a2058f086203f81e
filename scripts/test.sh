#!/usr/bin/env bash
# Builds and runs every test twice: a normal build, then one under AddressSanitizer and
# UndefinedBehaviorSanitizer. Then the fuzz targets for a bounded time each, when clang is there.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"

if command -v clang-format >/dev/null; then scripts/check-format.sh; fi

scripts/build.sh build
ctest --test-dir build --output-on-failure -j "$jobs"

scripts/build.sh build-sanitize -DSIFTER_SANITIZE=ON -DSIFTER_BENCH=OFF
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

if [ -x fuzz/run.sh ] && command -v clang++ >/dev/null; then
    fuzz/run.sh "${SIFTER_FUZZ_SECONDS:-60}"
fi
