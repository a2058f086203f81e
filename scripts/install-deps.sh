#!/usr/bin/env bash
# Installs what building and testing need, from Debian's (or Ubuntu's) own packages.
set -euo pipefail
packages=(
    cmake ninja-build g++ pkg-config         # the toolchain
    binutils                                 # nm, c++filt: the platform's calls run one way
    clang libclang-rt-dev                    # libFuzzer and its sanitizers, for the fuzz targets
    libncurses-dev                           # terminfo: terminal capabilities and key strings
    libarchive-dev                           # archives and compressed files (SIFTER_ARCHIVES)
    libdeflate0                              # gzip files inflated at once (loaded when there)
    libgtest-dev libbenchmark-dev            # GoogleTest, Google Benchmark
    tmux                                     # end-to-end tests in a real terminal
    clang-format
    dpkg-dev file                            # the Debian package: dependencies, stripping
    lintian                                  # checking the Debian package
    mandoc                                   # checking the manual pages
    strace                                   # which programs a search starts (end-to-end tests)
)
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${packages[@]}"
