#!/usr/bin/env bash
# Builds everything and runs every test, after installing what the tests need
# where the machine lacks it. With --sanitize the build uses AddressSanitizer
# and UndefinedBehaviorSanitizer, in a build directory of its own.
set -euo pipefail
cd "$(dirname "$0")"
tests/install_deps.sh
build=build
flags=(-DKAVRO_BUILD_TESTS=ON)
if [ "${1:-}" = "--sanitize" ]; then
  build=build-sanitize
  flags+=(-DKAVRO_SANITIZE=ON -DKAVRO_BUILD_BENCHMARKS=OFF)
fi
generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flags[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
