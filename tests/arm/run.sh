#!/usr/bin/env bash
# Cross-builds the programs and their tests for arm64 and armhf (build-arm64
# with cmake/aarch64-linux-gnu.cmake, build-armhf with
# cmake/arm-linux-gnueabihf.cmake) and runs the tests under qemu-user,
# installing the cross compilers, qemu-user and the targets' libraries
# first where they are missing (tests/install_deps.sh arm). With an
# architecture, only that one.
#
# CTest puts the emulator in front of each test program; the tests that
# start the real programs start them through launchers that do the same
# (build-ARCH/emulated/), so that they run unchanged. What cannot be set
# up under emulation is skipped for a reason listed in
# tests/support/emulation.h.
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$top"
arches=(arm64 armhf)
case "${1:-}" in
  "") ;;
  arm64 | armhf) arches=("$1") ;;
  --help | -h)
    echo "usage: $0 [arm64|armhf]"
    echo "Builds build-arm64 and build-armhf (or the one named) and runs their tests under qemu-user."
    exit 0
    ;;
  *)
    echo "usage: $0 [arm64|armhf]" >&2
    exit 2
    ;;
esac
tests/install_deps.sh arm
generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi
for arch in "${arches[@]}"; do
  case "$arch" in
    arm64) toolchain=cmake/aarch64-linux-gnu.cmake ;;
    armhf) toolchain=cmake/arm-linux-gnueabihf.cmake ;;
  esac
  build="build-$arch"
  echo "== $arch: $build"
  cmake -S . -B "$build" "${generator[@]}" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKAVRO_BUILD_TESTS=ON >/dev/null
  cmake --build "$build" -j "$(nproc)"
  # A guard against a hang under emulation, not a measure.
  ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 120
done
