#!/usr/bin/env bash
# Builds the programs and starts KAVROCFG in the given game directory, or in
# a fresh scratch directory when none is given.
set -euo pipefail
top="$(cd "$(dirname "$0")" && pwd)"
generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi
cmake -S "$top" -B "$top/build-run" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKAVRO_BUILD_TESTS=OFF -DKAVRO_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$top/build-run" -j "$(nproc)" --target KAVROCFG KAVRO >/dev/null
dir="${1:-$(mktemp -d "${TMPDIR:-/tmp}/kavro-game.XXXXXX")}"
mkdir -p "$dir"
cd "$dir"
echo "Game directory: $dir" >&2
exec "$top/build-run/config/KAVROCFG"
