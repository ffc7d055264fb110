#!/usr/bin/env bash
# A tournament of two Mindlets: team play on the larger shipped map, half the bots running the
# first Mindlet and half the second, in fast mode until the frag limit (or, failing that, the
# time limit) ends the map. The map's end writes both reports; the key-value report is printed.
#
#   scripts/tournament.sh plenwick.so solo.so
#
# The Mindlets are file names in Trevik/dlls/behavior_dlls/. Settings from the environment:
#   BOTS (8; 2 to 32, an odd count gives the first team one more), FRAGLIMIT (20),
#   TIMELIMIT in minutes (30), MAP (depot), SEED (1),
#   GAME_DIR: a staged game folder to run in; without it everything is built first and the
#   game folder of BUILD_DIR (build/) is used.
# The reports go where Trevik/tournament.txt says (line 1 the folder, relative to the game
# folder, empty for the game folder itself; line 2 the name); when that file is missing it is
# made with the folder Trevik and the name <first>_vs_<second>.
# The HTML report is Trevik/tournament.html.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 MINDLET1 MINDLET2   (file names in Trevik/dlls/behavior_dlls/)" >&2
  exit 2
fi
mindlet1=$1
mindlet2=$2
bots=${BOTS:-8}
fraglimit=${FRAGLIMIT:-20}
timelimit=${TIMELIMIT:-30}
map=${MAP:-depot}
seed=${SEED:-1}
case "$bots" in
  [2-9] | [12][0-9] | 3[0-2]) ;;
  *) echo "BOTS is the number of bots, 2 to 32 (an odd count gives the first team one more), not \"$bots\"" >&2; exit 2 ;;
esac

root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${GAME_DIR:-}" ]; then
  "$root/scripts/deps.sh"
  "$root/scripts/build.sh"
  build=${BUILD_DIR:-build}
  case "$build" in /*) ;; *) build="$root/$build" ;; esac
  GAME_DIR="$build/game"
fi
cd "$GAME_DIR"
GAME_DIR=$(pwd)

if [ ! -x ./trevik-server ]; then
  echo "no trevik-server in $GAME_DIR" >&2
  exit 1
fi
for m in "$mindlet1" "$mindlet2"; do
  case "$m" in
    */* | *" "* | "") echo "a Mindlet is a file name in Trevik/dlls/behavior_dlls/, not \"$m\"" >&2; exit 2 ;;
  esac
  if [ ! -f "Trevik/dlls/behavior_dlls/$m" ]; then
    echo "no Mindlet Trevik/dlls/behavior_dlls/$m in $GAME_DIR" >&2
    exit 1
  fi
done

settings=Trevik/tournament.txt
if [ ! -e "$settings" ]; then
  printf 'Trevik\n%s_vs_%s\n' "${mindlet1%.so}" "${mindlet2%.so}" > "$settings"
  echo "made $settings"
fi
folder=$(sed -n '1{s/\r$//;p;q}' "$settings")
name=$(sed -n '2{s/\r$//;p;q}' "$settings")
report="${folder:+$folder/}bot_tourney_$name.txt"
html=Trevik/tournament.html
# Whatever these hold afterwards was written by this run.
rm -f -- "$report" "$html"

log=$(mktemp)
trap 'rm -f "$log"' EXIT

coproc SERVER {
  exec ./trevik-server --fast --no-listen --seed "$seed" +maxplayers "$bots" \
    +mp_teamplay 1 +mp_teamlist "red;blue" +mp_fraglimit "$fraglimit" \
    +mp_timelimit "$timelimit" +map "$map" 2>&1
}
server_pid=$SERVER_PID
# Copies of the coprocess's pipes that stay open however bash tidies up after it.
exec 3<&"${SERVER[0]}" 4>&"${SERVER[1]}"
trap '' PIPE
send() { printf '%s\n' "$@" >&4 2>/dev/null || true; }

echo "tournament: $mindlet1 against $mindlet2, $bots bots on $map, frag limit $fraglimit," \
     "time limit $timelimit min"
# The frames wait for each next line, so the game is the same however late a line comes. The
# tournament is set up (the bots load their Mindlets at their next think); unless that failed,
# `advance` alone plays until the map has ended (its end writes the reports) and the game has
# moved on to the next map, where quit ends it.
send "bot add $bots" "advance 3" "bot tournament $mindlet1 $mindlet2" "advance 1" "echo tournament-set"
ended=0
failed=0
while IFS= read -r line <&3; do
  printf '%s\n' "$line" >> "$log"
  case "$line" in
    "<"*) printf '%s\n' "$line" ;;
    "Frag limit reached"* | "Time limit reached"*) printf '%s\n' "$line"; ended=1 ;;
    "Couldn't find"* | *"LOADING ERROR"* | "Can't "* | "Could not "*) printf '%s\n' "$line"; failed=1 ;;
    tournament-set)
      if [ $failed -eq 1 ]; then send quit; else send advance quit; fi ;;
  esac
done
status=0
wait "$server_pid" || status=$?

if [ $status -ne 0 ] || [ $ended -eq 0 ]; then
  echo "the tournament did not come to its end (server status $status); its last lines:" >&2
  tail -n 20 "$log" >&2
  exit 1
fi
if [ ! -f "$report" ] || [ ! -f "$html" ]; then
  echo "the reports were not written ($report, $html)" >&2
  exit 1
fi
case "$report" in /*) shown=$report ;; *) shown="$GAME_DIR/$report" ;; esac
echo
echo "== $shown"
cat "$report"
echo
echo "HTML report: $GAME_DIR/$html"
[ $failed -eq 0 ]
