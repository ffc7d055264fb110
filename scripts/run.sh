#!/usr/bin/env bash
# Builds everything and runs the main job: a server on a shipped map, in fast mode, with four
# bots that load the Inert behaviour.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
cd "${BUILD_DIR:-build}/game"
printf 'bot add 4\nadvance 2\nbot all dll inert.so\nadvance 10\nbot 1 metrics\nadvance 0.1\nstatus\nquit\n' |
  ./trevik-server --fast --no-listen +maxplayers 8 +map arena
