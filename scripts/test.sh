#!/usr/bin/env bash
# Builds and runs every test twice: a normal build, then one under AddressSanitizer and
# UndefinedBehaviorSanitizer; then the tests of the layers with worker threads (platform, engine,
# targets) and the tree reference under ThreadSanitizer. Then the fuzz targets for a bounded time
# each, when clang is there.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"

if command -v clang-format >/dev/null; then scripts/check-format.sh; fi

scripts/build.sh dev
ctest --preset dev -j "$jobs"

scripts/build.sh sanitize
ctest --preset sanitize -j "$jobs"

scripts/build.sh tsan
ctest --preset tsan -j "$jobs"

if [ -x fuzz/run.sh ] && command -v clang++ >/dev/null; then
    fuzz/run.sh "${SIFTER_FUZZ_SECONDS:-60}"
fi
