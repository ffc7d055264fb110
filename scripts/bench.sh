#!/usr/bin/env bash
# Plenwick bots, then Solo bots, in the shipped server on the depot (team play, red against
# blue, fast mode, one core): for 8, 16 and 32 bots at 20 and 30 frames per game second, the CPU
# milliseconds per game second, game seconds per wall second, microseconds per bot per frame,
# kills per game minute and peak resident memory. The last rows run 32 bots at 30 frames again
# with a Plenwick and a Solo that print no signal lines, to show what the lines cost.
#
# The figures are of the play alone: a row's run less a run that only starts the server and
# lets the bots join (they take the Mindlet once all are in), over the game seconds played.
# BENCH_SECONDS sets those (default 120). Each row is played BENCH_REPEATS times (default 5)
# and shows the run that took the least CPU, the one least disturbed by whatever else the
# machine does; BENCH_CORE picks the core (default the last).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
if [ ! -x /usr/bin/time ]; then
  echo "installing: time"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq time
fi
scripts/build.sh -DTREVIK_BENCH=ON
build=$(cd "${BUILD_DIR:-build}" && pwd)
seconds=${BENCH_SECONDS:-120}
repeats=${BENCH_REPEATS:-5}
pin=()
# One core: BENCH_CORE, the last by default.
command -v taskset >/dev/null && pin=(taskset -c "${BENCH_CORE:-$(($(nproc) - 1))}")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A copy of the game folder whose Plenwick and Solo print no lines.
cp -r "$build/game" "$work/silent"
cp "$build/bench/plenwick.so" "$build/bench/solo.so" "$work/silent/Trevik/dlls/behavior_dlls/"

# serve FOLDER SCRIPT BOTS FPS OUT TIME: the server in FOLDER with SCRIPT on its input.
serve() {
  (cd "$1" && printf '%b' "$2" |
    /usr/bin/time -o "$6" -f '%e %U %S %M' "${pin[@]}" ./trevik-server --fast --no-listen \
      --fps "$4" --seed 1 +maxplayers "$3" +mp_teamplay 1 +mp_teamlist 'red;blue' \
      +map depot >"$5" 2>&1)
}

# run FOLDER MINDLET BOTS FPS LABEL: one row of the table.
run() {
  local folder=$1 mindlet=$2 bots=$3 fps=$4 label=$5
  local join start
  join=$(awk -v n="$bots" 'BEGIN { printf "%.2f", n * 0.25 + 1 }')
  start="bot add $bots\nadvance $join\nbot all dll $mindlet\n"
  serve "$folder" "${start}quit\n" "$bots" "$fps" "$work/join-out" "$work/join-time"
  local best="" r cpu
  for ((r = 0; r < repeats; r++)); do
    serve "$folder" "${start}advance $seconds\nstatus\nquit\n" "$bots" "$fps" "$work/out" "$work/time"
    cpu=$(awk '{ print $2 + $3 }' "$work/time")
    if [ -z "$best" ] || awk -v a="$cpu" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=$cpu
      cp "$work/time" "$work/best-time"
      cp "$work/out" "$work/best-out"
    fi
  done
  local kills
  kills=$(grep -c '^Log: .* killed ' "$work/best-out" || true)
  read -r wall user sys rss <"$work/best-time"
  read -r joinWall joinUser joinSys _ <"$work/join-time"
  awk -v label="$label" -v bots="$bots" -v fps="$fps" -v play="$seconds" -v kills="$kills" \
    -v cpu="$(awk -v u="$user" -v s="$sys" -v ju="$joinUser" -v js="$joinSys" 'BEGIN { print u + s - ju - js }')" \
    -v wall="$(awk -v w="$wall" -v jw="$joinWall" 'BEGIN { print w - jw }')" -v rss="$rss" 'BEGIN {
      if (wall <= 0) wall = 0.01
      printf "%-16s %4d %4d %14.2f %14.1f %13.2f %10.1f %9.1f\n", label, bots, fps,
        cpu * 1000 / play, play / wall, cpu * 1e6 / (bots * play * fps), kills / (play / 60),
        rss / 1024
    }'
}

printf '%-16s %4s %4s %14s %14s %13s %10s %9s\n' "" bots fps "CPU ms/game s" "game s/wall s" \
  "us/bot/frame" "kills/min" "peak MiB"
for mindlet in plenwick solo; do
  for bots in 8 16 32; do
    for fps in 20 30; do
      run "$build/game" "$mindlet.so" "$bots" "$fps" "$mindlet"
    done
  done
done
run "$work/silent" plenwick.so 32 30 "plenwick silent"
run "$work/silent" solo.so 32 30 "solo silent"
