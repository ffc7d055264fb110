#!/usr/bin/env bash
# Builds everything and runs the main job: four Plenwick bots (team red) against four Solo bots
# (team blue) fight for five game minutes on the depot in fast mode; the kills scroll by, and a
# scoreboard of frags and deaths per bot and per team ends it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
cd "${BUILD_DIR:-build}/game"
out=$(mktemp)
trap 'rm -f "$out"' EXIT
printf '%s\n' 'bot add 8' 'advance 3' 'bot team red dll plenwick.so' 'bot team blue dll solo.so' \
  'advance 300' 'status' 'quit' |
  ./trevik-server --fast --no-listen --seed 1 +maxplayers 8 +mp_teamplay 1 +mp_teamlist 'red;blue' \
    +map depot | tee "$out"

# Deaths from the kill log ("Log: "name<3><red>" killed "name<5><blue>" with ...", suicides and
# deaths by the world), frags, names and teams from status.
{
  sed -nE 's/^Log: ".*<([0-9]+)><([^>]*)>" killed ".*<([0-9]+)><([^>]*)>" with .*/death \3 \4/p
           s/^Log: ".*<([0-9]+)><([^>]*)>" (committed suicide|was killed by the world) with .*/death \1 \2/p' "$out"
  grep -E '^# *[0-9]+ ".*" bot frags' "$out" |
    sed -E 's/^# *([0-9]+) "(.*)" bot frags (-?[0-9]+)( team "(.*)")?.*/bot \1 \3 \5 \2/'
} | awk '
  $1 == "death" { deaths[$2]++ }
  $1 == "bot" {
    n = $2; frags[n] = $3; team[n] = $4; $1 = $2 = $3 = $4 = ""; sub(/^ +/, ""); name[n] = $0
    bots[++count] = n
    if (!(team[n] in teamFrags)) teams[++teamCount] = team[n]
    teamFrags[team[n]] += frags[n]
  }
  END {
    mindlet["red"] = "Plenwick"; mindlet["blue"] = "Solo"
    print ""
    printf "%-3s %-31s %-6s %6s %7s\n", "#", "bot", "team", "frags", "deaths"
    for (i = 1; i <= count; i++) {
      n = bots[i]
      printf "%-3s %-31s %-6s %6d %7d\n", n, name[n], team[n], frags[n], deaths[n]
      teamDeaths[team[n]] += deaths[n]
    }
    print ""
    printf "%-6s %-9s %6s %7s\n", "team", "Mindlet", "frags", "deaths"
    for (i = 1; i <= teamCount; i++) {
      t = teams[i]
      printf "%-6s %-9s %6d %7d\n", t, mindlet[t], teamFrags[t], teamDeaths[t]
    }
  }'
