#!/usr/bin/env bash
# Shows the modules at work in a real game: trevik-statlog's table filled by three bots, and a
# window of the OS layer receiving bot 1's signal lines through voskdebug.so. Bot 1 runs a test
# Mindlet that prints signal lines every think; bots 2 and 3 run Inert.
#
# Everything runs in a temporary game folder (the staged one linked in) with its own window
# folder and a free logger port, so nothing of yours is touched.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath -m "${BUILD_DIR:-build}")
scripts/build.sh >/dev/null
game=$build/game
printer=$build/testlibs/mindlet_frame_printer.so
window_program=$build/testlibs/signal-window
for need in "$game/trevik-server" "$game/trevik-statlog" "$printer" "$window_program"; do
  [ -e "$need" ] || { echo "missing $need (build with the tests on)" >&2; exit 1; }
done

demo=$(mktemp -d "${TMPDIR:-/tmp}/trevik-demo-XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$demo"
}
trap cleanup EXIT

# The game folder: the staged data and libraries, and the Mindlets bot 1 and the others load.
mkdir -p "$demo/Trevik/dlls/behavior_dlls"
for entry in "$game"/Trevik/*; do
  [ "$(basename "$entry")" = dlls ] || ln -s "$entry" "$demo/Trevik/"
done
ln -s "$game/Trevik/dlls/Trevik.so" "$demo/Trevik/dlls/Trevik.so"
ln -s "$game/Trevik/dlls/VoskDebug" "$game/Trevik/dlls/VoskStat" "$demo/Trevik/dlls/"
cp "$game/Trevik/dlls/behavior_dlls/inert.so" "$demo/Trevik/dlls/behavior_dlls/"
cp "$printer" "$demo/Trevik/dlls/behavior_dlls/printer.so"
export TREVIK_WINDOWS_DIR=$demo/windows

# The logger, on a free port.
"$game/trevik-statlog" --port 0 --out "$demo/stats.jsonl" >"$demo/table.txt" 2>"$demo/statlog.err" &
pids+=($!)
statlog=$!
port=
for _ in $(seq 100); do
  port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$demo/statlog.err")
  [ -n "$port" ] && break
  sleep 0.05
done
[ -n "$port" ] || { cat "$demo/statlog.err" >&2; exit 1; }

# Bot 1's status window.
"$window_program" "Vistrel - Bot 1" >"$demo/window.txt" 2>"$demo/window.err" &
pids+=($!)
window=$!
for _ in $(seq 100); do grep -q "is open" "$demo/window.err" && break; sleep 0.05; done

echo "== the game (logger on 127.0.0.1:$port)"
(cd "$demo" && printf '%s\n' "bot add 3" "advance 2" "bot 1 dll printer.so" "bot 2 dll inert.so" \
   "bot 3 dll inert.so" "advance 2" "status" "quit" |
   TREVIK_STAT_PORT=$port "$game/trevik-server" --fast --no-listen --seed 1 +maxplayers 8 +map arena)

wait "$statlog" || true   # the stream ended with the game: the logger prints its table and ends
kill "$window" 2>/dev/null || true
wait "$window" 2>/dev/null || true

echo
echo "== trevik-statlog's table"
cat "$demo/table.txt"
echo "== its records ($(wc -l <"$demo/stats.jsonl") lines of JSON), the first three"
head -3 "$demo/stats.jsonl"
echo
echo "== the window \"Vistrel - Bot 1\": $(wc -l <"$demo/window.txt") signal lines, the first twelve"
head -12 "$demo/window.txt"
