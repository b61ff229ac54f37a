#!/usr/bin/env bash
# Installs what is missing, builds everything (game, tests, benchmarks), and runs the whole
# test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure --parallel "${JOBS:-$(nproc)}"
