#!/usr/bin/env bash
# Builds everything and runs the main job: a tournament of four Plenwick bots (team red) against
# four Solo bots (team blue) in team play on the depot, in fast mode, to the frag limit. The kill
# lines scroll by; the map's end writes both reports, the key-value report is printed, and a
# line per team ends it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
game="$(pwd)/${BUILD_DIR:-build}/game"
out=$(mktemp)
trap 'rm -f "$out"' EXIT
GAME_DIR="$game" scripts/tournament.sh plenwick.so solo.so | tee "$out"

report=$(sed -n 's/^== //p' "$out" | tail -n 1)
echo
printf '%-6s %-12s %6s %6s %7s %9s\n' team Mindlet score kills deaths suicides
for n in 1 2; do
  value() { sed -n "s/^team${n}$1 = //p" "$report"; }
  printf '%-6s %-12s %6s %6s %7s %9s\n' "$(value name)" "$(value dll)" "$(value score)" \
    "$(value kills)" "$(value deaths)" "$(value suicides)"
done
