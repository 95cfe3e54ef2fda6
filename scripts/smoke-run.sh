#!/usr/bin/env bash
# Smoke run of the real game: starts it under a private Xvfb server from the
# game folder, as the README's command does, on the sample track with the
# frame rate locked to 60 and the raw video stream on ("--record-video", one
# P6 frame per frame drawn), lets it run, ends it with SIGTERM and checks what
# it left behind:
# - it shut down the ordinary way: exit status 0, the shutdown lines in its
#   log, the config written;
# - every frame is a whole P6 picture of the window's size;
# - the simulation ran the steps those frames ask for: under the lock each
#   frame moves simulated time on by exactly 1/60 s, that is 128/60 steps.
# Nothing here depends on how fast the machine is (scripts/frame-rate.sh
# measures that).
#
#   scripts/smoke-run.sh [build folder] [seconds]
set -euo pipefail

fps=60
steps_per_second=128

# Inner mode: runs inside xvfb-run and leaves the game's exit status in a file.
if [ "${1:-}" = "--inside" ]; then
  game_dir=$2 video=$3 status_file=$4 seconds=$5
  cd "$game_dir"
  ./dorvane --track rabbithill --nosound --lock-fps "$fps" --record-video >"$video" &
  game=$!
  sleep "$seconds"
  if ! kill -TERM "$game" 2>/dev/null; then
    echo "smoke run: the game ended before the signal" >&2
  fi
  status=0
  wait "$game" || status=$?
  echo "$status" >"$status_file"
  exit 0
fi

cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-6}
source scripts/game-home.sh "$build" "smoke run"
video=$work/video.ppm
home=$XDG_DATA_HOME/Dorvane
log=$home/lastlog.txt

xvfb-run -a -s "-screen 0 160x120x24" "$PWD/scripts/smoke-run.sh" --inside "$game_dir" "$video" "$work/status" "$seconds"

fail=0
complain() {
  echo "smoke run: $*" >&2
  fail=1
}

status=$(cat "$work/status" 2>/dev/null || echo "unknown")
[ "$status" = 0 ] || complain "the game's exit status after SIGTERM is $status, not 0"

if [ ! -f "$log" ]; then
  echo "smoke run: no log at $log" >&2
  exit 1
fi
for key in GL_VENDOR GL_RENDERER GL_VERSION GL_EXTENSIONS; do
  line=$(grep -m1 "$key: " "$log" || true)
  if [ -z "$line" ]; then
    complain "the log has no $key line"
  elif [ "$key" != GL_EXTENSIONS ]; then
    echo "${line#*] }"
  fi
done

# The shutdown, in its order, after the frame loop's last line.
expected=("Frame loop ran " "Finished deallocating bikes" "Finished deallocating track" "Window shutdown complete")
at=0
for text in "${expected[@]}"; do
  found=$(tail -n +$((at + 1)) "$log" | grep -n -m1 -F "] $text" | cut -d: -f1 || true)
  if [ -z "$found" ]; then
    complain "the log has no \"$text\" line after line $at"
    break
  fi
  at=$((at + found))
done
[ -s "$home/config" ] || complain "no config written at $home/config"

# The window's size is the last one the log reports.
size=$(grep -o 'WM_SIZE message [0-9]*x[0-9]*' "$log" | tail -n 1 | awk '{print $3}')
[ -n "$size" ] || complain "the log has no window size"
width=${size%x*} height=${size#*x}

# Every frame: a P6 header of the window's size and all of its pixels.
frames=0
last_frame=$work/last-frame
if [ -n "$size" ]; then
  pixel_bytes=$((width * height * 3))
  exec 3<"$video"
  while IFS= read -r magic <&3; do
    IFS= read -r dims <&3 || dims=
    IFS= read -r maxval <&3 || maxval=
    if [ "$magic" != P6 ] || [ "$dims" != "$width $height" ] || [ "$maxval" != 255 ]; then
      complain "frame $frames has the header '$magic $dims $maxval', not 'P6 $width $height 255'"
      break
    fi
    # head -c reads exactly the pixels, no more.
    head -c "$pixel_bytes" <&3 >"$last_frame"
    if [ "$(stat -c %s "$last_frame")" -ne "$pixel_bytes" ]; then
      complain "frame $frames is cut short"
      break
    fi
    frames=$((frames + 1))
  done
  exec 3<&-
fi

loop_line=$(grep -o 'Frame loop ran [0-9]* frames and [0-9]* steps' "$log" | tail -n 1 || true)
if [ "$frames" -lt "$fps" ]; then
  complain "only $frames video frames in $seconds s"
elif [ -n "$loop_line" ]; then
  read -r _ _ _ loop_frames _ _ steps _ <<<"$loop_line"
  [ "$loop_frames" -eq "$frames" ] || complain "the game drew $loop_frames frames but recorded $frames"
  # Steps run while simulated time is short of the frames' time: the frames'
  # whole steps, and one more when a frame ends between two steps.
  asked=$((frames * steps_per_second / fps))
  if [ "$steps" -lt "$asked" ] || [ "$steps" -gt $((asked + 1)) ]; then
    complain "$frames frames at $fps fps ask for $asked steps (or one more), the game ran $steps"
  fi
  echo "$frames frames of ${width}x${height}, $steps steps of 1/$steps_per_second s"
  # What the frames show, for the record.
  if [ "$frames" -gt 0 ]; then
    colours=$(od -An -v -tx1 -w3 "$last_frame" | sort -u | wc -l)
    echo "the last frame has $colours colour(s)"
    # A race on the sample track shows sky, bikes and billboards: a frame of
    # one or a few colours means the world was not drawn.
    [ "$colours" -gt 16 ] || complain "the last frame is nearly uniform ($colours colours)"
  fi
fi
[ "$fail" -eq 0 ] && echo "smoke run: passed"
exit "$fail"
