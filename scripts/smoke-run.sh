#!/usr/bin/env bash
# Smoke run of the real game: starts it under a private Xvfb server from the
# game folder, as the README's command does, on the sample track with the
# frame rate locked to 60, lets it run, ends it with SIGTERM and checks the
# log it left in its home folder. The raw video stream ("--record-video", one
# P6 frame per frame drawn) is timed as it arrives: with the lock, each frame
# advances simulated time by exactly 1/60 s, so the real time the frames took
# must match the simulated time they stand for to within one frame period.
#
#   scripts/smoke-run.sh [build folder] [seconds]
set -euo pipefail

fps=60
warmup_frames=30  # start-up and the first frames are not timed

# Inner mode: runs inside xvfb-run; the game's standard output goes to the
# frame timer, which writes one arrival time (microseconds) per frame.
if [ "${1:-}" = "--inside" ]; then
  game_dir=$2 stamps=$3 seconds=$4
  time_frames() {
    local magic dims maxval
    while IFS= read -r magic; do
      if [ "$magic" != P6 ]; then
        echo "smoke run: unexpected frame header '$magic'" >&2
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
  kill -TERM "$game" 2>/dev/null || { echo "smoke run: the game ended early" >&2; wait "$game"; exit 1; }
  wait "$game" || true
  # Let the frame timer drain what the game wrote last.
  sleep 1
  exit 0
fi

cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-6}
game_dir=$PWD/$build/game
if [ ! -x "$game_dir/dorvane" ]; then
  echo "smoke run: no game at $game_dir/dorvane (build first)" >&2
  exit 1
fi

work=$(mktemp -d /tmp/dorvane-smoke-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
export HOME=$work/home XDG_DATA_HOME=$work/xdg DV_HOME=$game_dir LIBGL_ALWAYS_SOFTWARE=1
unset VORL_LOGFILE VORL_OPTIONS
stamps=$work/frame-stamps
log=$XDG_DATA_HOME/Dorvane/lastlog.txt

# A small screen keeps every full-screen frame within one pipe buffer, so the
# timing reader never holds the game up.
xvfb-run -a -s "-screen 0 160x120x24" "$PWD/scripts/smoke-run.sh" --inside "$game_dir" "$stamps" "$seconds"

fail=0
if [ ! -f "$log" ]; then
  echo "smoke run: no log at $log" >&2
  exit 1
fi
for key in GL_VENDOR GL_RENDERER GL_VERSION GL_EXTENSIONS; do
  line=$(grep -m1 "$key: " "$log" || true)
  if [ -z "$line" ]; then
    echo "smoke run: the log has no $key line" >&2
    fail=1
  elif [ "$key" != GL_EXTENSIONS ]; then
    echo "${line#*] }"
  fi
done

mapfile -t times <"$stamps" || true
frames=${#times[@]}
# The median of (arrival - frame number x period) over 30 frames is where the
# stream stands against the locked rate, free of the reader's own jitter.
offset_at() {
  local i
  for ((i = $1; i < $1 + 30; i++)); do echo $((times[i] * fps - i * 1000000)); done | sort -n | sed -n 15p
}
# The last frame may have been cut off by the signal.
last=$((frames - 2))
if [ "$last" -le $((warmup_frames + 2 * fps)) ]; then
  echo "smoke run: only $frames video frames in ${seconds} s" >&2
  if [ "$frames" -eq 0 ]; then
    echo "smoke run: (no frame leaves the title view until a session runs on the track)" >&2
  fi
  fail=1
else
  start=$(offset_at "$warmup_frames")
  end=$(offset_at $((last - 30)))
  simulated_us=$(((last - 30 - warmup_frames) * 1000000 / fps))
  drift_us=$(((end - start) / fps))
  echo "frames $warmup_frames..$((last - 30)): simulated ${simulated_us} us, real $((simulated_us + drift_us)) us"
  if [ "${drift_us#-}" -gt $((1000000 / fps)) ]; then
    echo "smoke run: the frame loop is off the locked rate by ${drift_us} us" >&2
    fail=1
  fi
fi
[ "$fail" -eq 0 ] && echo "smoke run: passed"
exit "$fail"
