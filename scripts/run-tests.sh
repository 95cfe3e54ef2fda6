#!/usr/bin/env bash
# Runs every test of one preset. Tests labelled gl need a display: without one
# the whole run goes under a private Xvfb server with Mesa's software renderer.
set -euo pipefail
preset=${1:-default}
cd "$(dirname "$0")/.."
export LIBGL_ALWAYS_SOFTWARE=1
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --preset "$preset"
fi
exec ctest --preset "$preset"
