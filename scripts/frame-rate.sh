#!/usr/bin/env bash
# Prints how well the real game keeps a locked frame rate on this machine; it
# asserts nothing, since a shared machine's timing is no test. Starts the game
# under a private Xvfb server on the sample track with the rate locked and the
# raw video stream on, and times each P6 frame as it arrives: with the lock,
# each frame stands for exactly 1/fps s of simulated time, so the real time the
# frames took is set against the simulated time they stand for.
#
#   scripts/frame-rate.sh [build folder] [seconds] [fps]
set -euo pipefail

warmup_frames=30  # start-up and the first frames are not timed

# Inner mode: runs inside xvfb-run; the game's standard output goes to the
# frame timer, which writes one arrival time (microseconds) per frame.
if [ "${1:-}" = "--inside" ]; then
  game_dir=$2 stamps=$3 seconds=$4 fps=$5
  time_frames() {
    local magic dims maxval
    while IFS= read -r magic; do
      if [ "$magic" != P6 ]; then
        echo "frame rate: unexpected frame header '$magic'" >&2
        cat >/dev/null
        return 1
      fi
      IFS= read -r dims
      IFS= read -r maxval
      # head -c takes exactly the pixels from a pipe, no more.
      head -c $((${dims% *} * ${dims#* } * 3)) >/dev/null
      echo "${EPOCHREALTIME/./}"
    done
  }
  cd "$game_dir"
  ./dorvane --track rabbithill --nosound --lock-fps "$fps" --record-video > >(time_frames >"$stamps") &
  game=$!
  sleep "$seconds"
  kill -TERM "$game" 2>/dev/null || true
  wait "$game" || true
  # Let the frame timer drain what the game wrote last.
  sleep 1
  exit 0
fi

cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-6}
fps=${3:-60}
source scripts/game-home.sh "$build" "frame rate"
stamps=$work/frame-stamps

# A small screen keeps every full-screen frame within one pipe buffer, so the
# timing reader never holds the game up.
xvfb-run -a -s "-screen 0 160x120x24" "$PWD/scripts/frame-rate.sh" --inside "$game_dir" "$stamps" "$seconds" "$fps"

mapfile -t times <"$stamps" || true
frames=${#times[@]}
# The median of (arrival - frame number x period) over 30 frames is where the
# stream stands against the locked rate, free of the reader's own jitter.
offset_at() {
  local i
  for ((i = $1; i < $1 + 30; i++)); do echo $((times[i] * fps - i * 1000000)); done | sort -n | sed -n 15p
}
last=$((frames - 1))
if [ "$last" -le $((warmup_frames + 60)) ]; then
  echo "frame rate: only $frames video frames in ${seconds} s, too few to time"
  exit 0
fi
start=$(offset_at "$warmup_frames")
end=$(offset_at $((last - 30)))
simulated_us=$(((last - 30 - warmup_frames) * 1000000 / fps))
drift_us=$(((end - start) / fps))
real_us=$((simulated_us + drift_us))
echo "frames $warmup_frames..$((last - 30)) at --lock-fps $fps: simulated ${simulated_us} us, real ${real_us} us" \
  "($((real_us > 0 ? simulated_us * 100 / real_us : 0))% of the locked rate)"
