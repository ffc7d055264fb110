#!/usr/bin/env bash
# Builds everything and runs the main job: a team-play game on the depot map in fast mode, four
# Plenwick bots (team red) against four Solo bots (team blue) for five game minutes, ending with
# the scoreboard per team.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
cd "${BUILD_DIR:-build}/game"
printf '%s\n' 'bot add 8' 'advance 3' 'bot team red dll plenwick.so' 'bot team blue dll solo.so' \
  'advance 300' 'bot 1 metrics' 'bot 2 metrics' 'advance 0.1' 'status' 'quit' |
  ./trevik-server --fast --no-listen --seed 1 +maxplayers 8 +mp_teamplay 1 +mp_teamlist "red;blue" +map depot |
  awk -F'"' '{ print }
    /^# *[0-9]+ ".*" (bot|human) frags -?[0-9]+ team "/ {
      if (!($4 in frags)) order[n++] = $4
      split($3, f, " "); frags[$4] += f[3]; players[$4]++ }
    END {
      print "Scoreboard per team:"
      for (i = 0; i < n; i++) printf "  %-5s %d players, %d frags\n", order[i], players[order[i]], frags[order[i]] }'
