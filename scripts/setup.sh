#!/usr/bin/env bash
# A fresh machine: install the build dependencies, build, and run a real search over the
# example files bundled in examples/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh dev
bash scripts/demo.sh
