#!/usr/bin/env bash
# Installs, on a Debian machine, whatever the build and the data-set generator
# need and the machine lacks; with --tests, also what the tests, benchmarks and
# the format check need, and the decimal-comma locale the tests write files
# under. Safe to run every time: when nothing is missing it touches neither the
# package lists nor the network.
#
#   scripts/install-deps.sh [--tests]
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config make
  libode-dev libpng-dev zlib1g-dev libsdl2-dev
  libgl-dev libgl1-mesa-dri libglx-mesa0
  libfreetype-dev fonts-dejavu-core
)
# xdotool plays the game for scripts/screenshots.sh.
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth libxtst-dev xdotool clang-format locales
)
# A locale whose decimal point is a comma: files the game writes must not
# follow it.
comma_locale=de_DE.UTF-8

tests=0
case "${1:-}" in
  "") ;;
  --tests) tests=1 ;;
  *)
    echo "usage: scripts/install-deps.sh [--tests]" >&2
    exit 2
    ;;
esac
[ "$tests" -eq 1 ] && packages+=("${test_packages[@]}")

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# locale -a names it in its normalised form (de_DE.utf8).
normalised=${comma_locale%%.*}.utf8
if [ "$tests" -eq 1 ] && ! locale -a 2>/dev/null | grep -qix "$normalised"; then
  echo "generating the $comma_locale locale"
  entry="$comma_locale UTF-8"
  if grep -q "^# *$entry\$" /etc/locale.gen 2>/dev/null; then
    "${as_root[@]}" sed -i "s/^# *$entry\$/$entry/" /etc/locale.gen
  elif ! grep -q "^$entry\$" /etc/locale.gen 2>/dev/null; then
    echo "$entry" | "${as_root[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${as_root[@]}" locale-gen
fi
