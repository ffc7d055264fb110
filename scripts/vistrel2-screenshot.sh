#!/usr/bin/env bash
# Takes the README's picture of vistrel2: the status window of bot 1, a Plenwick bot in a real
# game on the depot with three others, on a virtual X display (Xvfb). Once the bot's signals
# arrive, six of them are displayed as a user clicking Display would; eight seconds of the game
# later the window is saved.
#
#   scripts/vistrel2-screenshot.sh [OUT.png]     (default docs/vistrel2.png)
#
# The game runs in a temporary folder (the staged one linked in, with the debug module but no
# statistics module) with its own window folder, so no window or logger of yours is touched.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/vistrel2.png}")
build=$(realpath -m "${BUILD_DIR:-build}")
scripts/build.sh >/dev/null
game=$build/game
tool=$build/vistrel2/tests/vistrel2_screenshot
for need in "$game/trevik-server" "$tool"; do
  [ -e "$need" ] || { echo "missing $need (build with the tests and vistrel2 on)" >&2; exit 1; }
done
command -v Xvfb >/dev/null || { echo "Xvfb is needed: apt-get install xvfb" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/trevik-shot-XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/Trevik/dlls/behavior_dlls" "$work/Trevik/dlls/VoskDebug"
for entry in "$game"/Trevik/*; do
  [ "$(basename "$entry")" = dlls ] || ln -s "$entry" "$work/Trevik/"
done
ln -s "$game/Trevik/dlls/Trevik.so" "$work/Trevik/dlls/Trevik.so"
ln -s "$game/Trevik/dlls/VoskDebug/voskdebug.so" "$work/Trevik/dlls/VoskDebug/"
ln -s "$game/Trevik/dlls/behavior_dlls/plenwick.so" "$work/Trevik/dlls/behavior_dlls/"
export TREVIK_WINDOWS_DIR=$work/windows

# A display of our own; Xvfb names it once it is ready.
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=:$(cat "$work/display")

# The window first, so that the bot's first line finds it.
"$tool" --after 8 1 "$out" see-enemy? enemy-distance enemy-yaw bot-health current-clip bot-yaw \
  2>"$work/shot.err" &
shot=$!
pids+=($shot)
for _ in $(seq 100); do [ -n "$(ls -A "$work/windows" 2>/dev/null)" ] && break; sleep 0.05; done

# The game in real time, as a person plays it.
(cd "$work" && printf '%s\n' "bot add 4" "advance 2" "bot all dll plenwick.so" "advance 60" "quit" |
   "$game/trevik-server" --no-listen --seed 2 +map depot >"$work/server.log" 2>&1) &
pids+=($!)

if ! wait "$shot"; then
  cat "$work/shot.err" "$work/server.log" >&2
  exit 1
fi
echo "saved $out"
