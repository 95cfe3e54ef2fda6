#!/usr/bin/env bash
# Prints how many frames and steps a second the real game keeps with a full
# field, as a player gets it: a New Race started from the menus with every
# gate a robot, the rate locked, the on-bike view of the first robot at the
# screen's size, under a private Xvfb server. It asserts nothing, since a
# shared machine's timing is no test. The game's "Frame loop ran" line
# counts the frames and steps of a whole run, start-up and menus included;
# two runs that differ only in how long the race runs leave those out: the
# difference of their counts over the difference of their race times. The
# field waits 13 to 15 s at the gate, so both runs go on past the start and
# the difference is all racing.
# Needs xdotool for the menu keys.
#
#   scripts/field-frame-rate.sh [build folder] [robots] [fps] [width]x[height]
set -euo pipefail

short=18 long=38  # seconds after Start in the two runs
menu_wait=5      # start-up until the main menu takes keys

# Inner mode: runs inside xvfb-run.
if [ "${1:-}" = "--inside" ]; then
  game_dir=$2 fps=$3 race=$4
  cd "$game_dir"
  ./dorvane --nosound --lock-fps "$fps" >/dev/null &
  game=$!
  sleep "$menu_wait"
  # New Race, then its Start item.
  xdotool key Return
  sleep 1
  xdotool key Down
  sleep 0.5
  xdotool key Return
  sleep "$race"
  kill -TERM "$game" 2>/dev/null || true
  wait "$game" || true
  exit 0
fi

cd "$(dirname "$0")/.."
build=${1:-build}
robots=${2:-40}
fps=${3:-60}
size=${4:-1024x768}
command -v xdotool >/dev/null || {
  echo "field frame rate: needs xdotool" >&2
  exit 1
}
source scripts/game-home.sh "$build" "field frame rate"
home=$XDG_DATA_HOME/Dorvane

counts() {
  rm -rf "$home"
  mkdir -p "$home"
  for ((i = 0; i < robots; i++)); do printf 'slot%02d=Robot\n' "$i"; done >"$home/config"
  xvfb-run -a -s "-screen 0 ${size}x24" "$PWD/scripts/field-frame-rate.sh" --inside "$game_dir" "$fps" "$1"
  local line
  line=$(grep -m1 "Frame loop ran " "$home/lastlog.txt" || true)
  if [ -z "$line" ]; then
    echo "field frame rate: no \"Frame loop ran\" line in the log" >&2
    exit 1
  fi
  echo "$line" | sed 's/.*ran \([0-9]*\) frames and \([0-9]*\) steps.*/\1 \2/'
}

echo "load before: $(uptime)"
read -r short_frames short_steps < <(counts "$short")
read -r long_frames long_steps < <(counts "$long")
echo "load after: $(uptime)"
seconds=$((long - short))
frames=$((long_frames - short_frames)) steps=$((long_steps - short_steps))
echo "$robots robots at --lock-fps $fps, ${size}: $((frames / seconds)).$((frames * 10 / seconds % 10)) frames" \
  "and $((steps / seconds)).$((steps * 10 / seconds % 10)) steps a second over ${seconds} s of race" \
  "(runs of ${short} and ${long} s: $short_frames/$short_steps and $long_frames/$long_steps frames/steps)"
