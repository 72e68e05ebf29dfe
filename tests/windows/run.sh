#!/usr/bin/env bash
# Cross-builds the programs and their tests for Windows (build-win, with
# cmake/mingw-w64-x86_64.cmake) and runs the tests under Wine, in a fresh
# Wine prefix whose server is started before CTest and stopped at the end.
# Installs MinGW-w64 and Wine from Debian's packages first where they are
# missing (tests/install_deps.sh windows).
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$top"
case "${1:-}" in
  "") ;;
  --help | -h)
    echo "usage: $0"
    echo "Builds build-win and runs its tests under Wine."
    exit 0
    ;;
  *)
    echo "usage: $0" >&2
    exit 2
    ;;
esac
tests/install_deps.sh windows

build=build-win
generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVRO_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j "$(nproc)"

# Console programs need no display; no Mono or Gecko prompts; no noise.
unset DISPLAY
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
work="$(mktemp -d "${TMPDIR:-/tmp}/kavro-wine.XXXXXX")"
export WINEPREFIX="$work/prefix"
mkdir "$WINEPREFIX"
stop() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap stop EXIT
# The server up first, outside CTest's pipes: a server that CTest's first
# test started would hold the test's output pipe open, and CTest waits.
wineserver -p </dev/null >/dev/null 2>&1
wineboot -i </dev/null >/dev/null 2>&1
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
