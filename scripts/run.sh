#!/usr/bin/env bash
# Installs what is missing, builds the game alone (no tests, no benchmarks), and starts it;
# arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
BUILD_TARGET=tidewind scripts/build.sh
exec "${BUILD_DIR:-build}/app/tidewind" "$@"
