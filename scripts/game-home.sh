# Sourced by the scripts that run the real game from a build: checks the build
# has one and gives it a private home folder, removed on exit. Sets game_dir
# and work, and exports the environment the game reads.
#
#   source scripts/game-home.sh <build folder> <script name for messages>
game_dir=$PWD/$1/game
if [ ! -x "$game_dir/dorvane" ]; then
  echo "$2: no game at $game_dir/dorvane (build first)" >&2
  exit 1
fi
work=$(mktemp -d /tmp/dorvane-run-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
export HOME=$work/home XDG_DATA_HOME=$work/xdg DV_HOME=$game_dir LIBGL_ALWAYS_SOFTWARE=1
unset VORL_LOGFILE VORL_OPTIONS
