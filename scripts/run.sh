#!/usr/bin/env bash
# Builds everything and runs the main job: a server on a shipped map, in fast mode, for a
# few game seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
cd "${BUILD_DIR:-build}/game"
printf 'status\nadvance 10\nstatus\nquit\n' | ./trevik-server --fast +maxplayers 8 +map arena
