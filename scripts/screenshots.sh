#!/usr/bin/env bash
# Makes the README's pictures from the real game, so they can be made again
# whenever the game's look changes: starts it under a private Xvfb server
# with a private home, plays it from the keyboard through the X test
# extension (xdotool), and keeps frames of its raw video stream
# ("--record-video") as PNG pictures (tools/frameshot). The frame rate is
# locked, so every frame stands for the same stretch of race and each picture
# is taken at the same second of the race on every run; a key press lands on
# the step of its moment, so the races of two runs can differ a little once
# bikes meet:
# - race-start.png: a New Race of eleven autopilot riders and the player,
#   from the chase camera, the player on the clutch at the gate;
# - mid-race.png: the same race a few seconds after the gate dropped, the
#   player away on the throttle, the HUD showing lap, place and gear;
# - editor.png: the track editor over rabbithill, its timing gates shown.
#
#   scripts/screenshots.sh [build folder] [picture folder]   (default: build, docs)
set -euo pipefail

fps=20
width=960
height=540

# Inner mode: runs inside xvfb-run, which gives it the display.
if [ "${1:-}" = "--inside" ]; then
  game_dir=$2 frameshot=$3 shots=$4
  game=
  finish_game() {
    [ -n "$game" ] || return 0
    kill -TERM "$game" 2>/dev/null || true
    wait "$game" || true
    game=
  }
  trap finish_game EXIT
  start_game() {
    rm -f "$shots"/frames
    (cd "$game_dir" && exec ./dorvane --nosound --lock-fps "$fps" --record-video "$@") > >("$frameshot" "$shots") &
    game=$!
    local window
    window=$(timeout 60 xdotool search --sync --name '^Dorvane$' | head -n 1)
    if [ -z "$window" ]; then
      echo "screenshots: the game's window never showed" >&2
      exit 1
    fi
    # With no window manager nothing else gives the window the keyboard.
    xdotool windowfocus --sync "$window"
  }
  frames() { cat "$shots/frames" 2>/dev/null || echo 0; }
  # Waits until the race has run to the given second (the frames drawn
  # since the race view first showed, at the locked rate).
  wait_until() {
    local target
    target=$(awk -v s="$1" -v f="$fps" 'BEGIN { printf "%d", s * f }')
    for ((i = 0; i < 1200; i++)); do
      [ "$(frames)" -ge "$target" ] && return 0
      sleep 0.1
    done
    echo "screenshots: the game never got to ${1} s (frame $target; at $(frames))" >&2
    exit 1
  }
  take() {
    touch "$shots/$1.want"
    for ((i = 0; i < 300; i++)); do
      [ -e "$shots/$1.want" ] || return 0
      sleep 0.1
    done
    echo "screenshots: no picture for $1" >&2
    exit 1
  }
  keys() {
    for key in "$@"; do
      xdotool key "$key"
      # A page just opened takes keys from its next frame on.
      sleep 0.7
    done
  }

  # A New Race from the title: the main menu shows with New Race first, and
  # the New Race page opens on Back to Main Menu, with Start below it.
  start_game
  sleep 2
  keys Return Down Return
  wait_until 0.5
  # The chase camera; the clutch in and the throttle open: a bike that
  # touches its gate before it drops holds the gate up.
  keys Tab
  xdotool keydown z keydown x
  wait_until 11
  take race-start
  # The gate drops between 13 and 15 s after the start.
  wait_until 15.5
  xdotool keyup z
  wait_until 19
  take mid-race
  xdotool keyup x
  finish_game

  # The editor: the menu over the race behind it closed, Tab from the
  # on-bike view, the Timing Gate mode (9) and the whole track in view.
  start_game --editor --track rabbithill
  wait_until 1
  keys Escape Tab 9 minus minus
  wait_until 9
  take editor
  finish_game
  exit 0
fi

cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-docs}
source scripts/game-home.sh "$build" "screenshots"
frameshot=$PWD/$build/tools/frameshot/frameshot
if [ ! -x "$frameshot" ]; then
  echo "screenshots: no $frameshot (build first)" >&2
  exit 1
fi
for tool in xvfb-run xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "screenshots: no $tool (scripts/install-deps.sh --tests installs it)" >&2
    exit 1
  fi
done
shots=$work/shots
mkdir -p "$shots" "$out"

# A window of the pictures' size, and the New Race lineup: the player in
# Gate 1 and eleven autopilot riders beside.
home=$XDG_DATA_HOME/Dorvane
mkdir -p "$home"
{
  echo "video_mode=Windowed"
  echo "xres=$width"
  echo "yres=$height"
  echo "slot00=Human"
  for gate in 01 02 03 04 05 06 07 08 09 10 11; do echo "slot$gate=Robot"; done
} >"$home/config"

xvfb-run -a -s "-screen 0 1280x1024x24" "$PWD/scripts/screenshots.sh" --inside "$game_dir" "$frameshot" "$shots" |
  tee "$work/frameshot.log"

fail=0
for name in race-start mid-race editor; do
  colours=$(sed -n "s/^frameshot: $name\.png, .*, \([0-9]*\) colours\$/\1/p" "$work/frameshot.log")
  if [ ! -s "$shots/$name.png" ]; then
    echo "screenshots: $name.png was not made" >&2
    fail=1
    continue
  fi
  # A race or the editor drawn shows thousands of colours; a handful means
  # the picture shows nothing.
  if [ "${colours:-0}" -lt 256 ]; then
    echo "screenshots: $name.png has only ${colours:-0} colours" >&2
    fail=1
    continue
  fi
  cp "$shots/$name.png" "$out/$name.png"
  echo "screenshots: $out/$name.png"
done
exit "$fail"
