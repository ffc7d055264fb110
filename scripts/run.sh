#!/usr/bin/env bash
# Builds everything and runs the main job: eight Plenwick bots, red against blue, fight for five
# game minutes on the depot in fast mode; the kills scroll by and a scoreboard of frags and
# deaths per bot ends it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
cd "${BUILD_DIR:-build}/game"
out=$(mktemp)
trap 'rm -f "$out"' EXIT
printf 'bot add 8\nadvance 3\nbot all dll plenwick.so\nadvance 300\nstatus\nquit\n' |
  ./trevik-server --fast --no-listen +maxplayers 8 +mp_teamplay 1 +mp_teamlist 'red;blue' \
    +map depot | tee "$out"

# Deaths from the kill log ("Log: "name<3><red>" killed "name<5><blue>" with ...", suicides and
# deaths by the world), frags and names from status.
{
  sed -nE 's/^Log: ".*<([0-9]+)><([^>]*)>" killed ".*<([0-9]+)><([^>]*)>" with .*/death \3 \4/p
           s/^Log: ".*<([0-9]+)><([^>]*)>" (committed suicide|was killed by the world) with .*/death \1 \2/p' "$out"
  grep -E '^# *[0-9]+ ".*" bot frags' "$out" | sed -E 's/^# *([0-9]+) "(.*)" bot frags (-?[0-9]+).*/bot \1 \3 \2/'
} | awk '
  $1 == "death" { deaths[$2]++; team[$2] = $3 }
  $1 == "bot" { n = $2; frags[n] = $3; $1 = $2 = $3 = ""; sub(/^ +/, ""); name[n] = $0; bots[++count] = n }
  END {
    print ""
    printf "%-3s %-31s %-6s %6s %7s\n", "#", "bot", "team", "frags", "deaths"
    for (i = 1; i <= count; i++) {
      n = bots[i]
      printf "%-3s %-31s %-6s %6d %7d\n", n, name[n], (n in team) ? team[n] : "-", frags[n], deaths[n]
    }
  }'
