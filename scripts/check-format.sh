#!/usr/bin/env bash
# Fails, naming the files, when a tracked .cpp or .h differs from what
# clang-format makes of it with the tree's .clang-format. With --fix, formats
# them in place instead.
#
#   scripts/check-format.sh [--fix]
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null 2>&1; then
  echo "format check: no clang-format (scripts/install-deps.sh --tests installs it)" >&2
  exit 1
fi

if [ "${1:-}" = "--fix" ]; then
  git ls-files -z '*.cpp' '*.h' | xargs -0 -r -n 50 -P 8 clang-format -i --style=file
  exit 0
fi

different=()
while IFS= read -r -d '' file; do
  if ! clang-format --style=file "$file" | cmp -s - "$file"; then
    different+=("$file")
  fi
done < <(git ls-files -z '*.cpp' '*.h')

if [ ${#different[@]} -gt 0 ]; then
  echo "format check: ${#different[@]} file(s) differ from .clang-format (scripts/check-format.sh --fix formats them):" >&2
  printf '  %s\n' "${different[@]}" >&2
  exit 1
fi
echo "format check: every .cpp and .h follows .clang-format"
