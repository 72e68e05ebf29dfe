#!/usr/bin/env bash
# Builds the programs and starts KAVROCFG in the given game directory, or
# in a scratch game directory in the build area (build-run/game) that is
# kept from one run to the next. Says which directory before and after.
set -euo pipefail
top="$(cd "$(dirname "$0")" && pwd)"
generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi
cmake -S "$top" -B "$top/build-run" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKAVRO_BUILD_TESTS=OFF -DKAVRO_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$top/build-run" -j "$(nproc)" --target KAVROCFG KAVRO >/dev/null
dir="${1:-$top/build-run/game}"
mkdir -p "$dir"
echo "Game directory: $dir" >&2
status=0
"$top/build-run/config/KAVROCFG" "$dir" || status=$?
echo "Game directory: $dir" >&2
exit "$status"
