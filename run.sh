#!/usr/bin/env bash
# Builds the programs and starts KAVROCFG in the given game directory, or in
# a fresh scratch directory when none is given.
set -euo pipefail
top="$(cd "$(dirname "$0")" && pwd)"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j "$(nproc)" --target KAVROCFG KAVRO >/dev/null
dir="${1:-$(mktemp -d "${TMPDIR:-/tmp}/kavro-game.XXXXXX")}"
mkdir -p "$dir"
cd "$dir"
echo "Game directory: $dir" >&2
exec "$top/build/config/KAVROCFG"
