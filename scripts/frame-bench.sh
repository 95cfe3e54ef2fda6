#!/usr/bin/env bash
# The frame's figures on this machine: the real frame and its floor for 20
# and 40 robots mid-race at 1024x768, then passes of the frame loop locked at
# 60 (bench/render_bench.cpp), under a private Xvfb server, with the
# machine's load before and after, since the machine's other work shows in
# every figure. The software renderer's thread count is
# LP_NUM_THREADS (the driver's own choice when unset); it is printed.
#
#   scripts/frame-bench.sh [build folder] [repetitions] [extra benchmark options...]
#   scripts/frame-bench.sh --pictures <build folder> <folder>
#       writes each frame case's settled picture as <folder>/<case>.png
#   scripts/frame-bench.sh --compare <folder> <folder> [<maps folder>] [<build folder>]
#       compares two builds' pictures pixel for pixel; of pictures that
#       differ it tells how many pixels and by how much (the build's
#       picturediff tool, build/ by default), with a map of the differences
#       as <maps folder>/<case>.png when one is named
set -euo pipefail
cd "$(dirname "$0")/.."

run_bench() {
  local build=$1
  shift
  if [ ! -x "$build/bench/bench_render" ]; then
    echo "frame bench: no $build/bench/bench_render (build first)" >&2
    exit 1
  fi
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$build/bench/bench_render" "$@"
}

case "${1:-}" in
  --pictures)
    mkdir -p "$3"
    DV_FRAME_PICTURES=$(realpath "$3") run_bench "$2" --benchmark_filter='BM_Frame(Chase|OnBike)/' \
      --benchmark_min_time=0.01 >/dev/null 2>&1
    ls "$3"
    ;;
  --compare)
    maps=${4:-}
    tool=${5:-build}/tools/picturediff/picturediff
    [ -n "$maps" ] && mkdir -p "$maps"
    differ=0
    for picture in "$2"/*.png; do
      name=$(basename "$picture")
      if [ ! -f "$3/$name" ]; then
        echo "$name: missing from $3"
        differ=1
      elif cmp -s "$picture" "$3/$name"; then
        echo "$name: the same, pixel for pixel"
      else
        differ=1
        if [ -x "$tool" ]; then
          echo "$name: $("$tool" "$picture" "$3/$name" ${maps:+"$maps/$name"} || true)"
        else
          echo "$name: differs"
        fi
      fi
    done
    exit $differ
    ;;
  *)
    build=${1:-build}
    repetitions=${2:-3}
    shift $(($# < 2 ? $# : 2))
    echo "load before: $(uptime)"
    echo "LP_NUM_THREADS=${LP_NUM_THREADS:-unset, the driver chooses}"
    # Each field's view and its floor run in a process of their own: frames
    # measured after another view's in the same process came out slower to
    # fill on the driver's threads, in every build, which hid the builds'
    # difference.
    for case in 'Chase(Floor)?/riders:20/' 'OnBike(Floor)?/riders:20/' 'Chase(Floor)?/riders:40/' \
      'OnBike(Floor)?/riders:40/'; do
      run_bench "$build" --benchmark_filter="BM_Frame$case" --benchmark_repetitions="$repetitions" \
        --benchmark_report_aggregates_only=true "$@"
    done
    # Then the frame loop's passes, a frame and the race's steps after it.
    for riders in 20 40; do
      run_bench "$build" --benchmark_filter="BM_LoopPass.*/riders:$riders/" --benchmark_repetitions="$repetitions" \
        --benchmark_report_aggregates_only=true "$@"
    done
    echo "load after: $(uptime)"
    ;;
esac
