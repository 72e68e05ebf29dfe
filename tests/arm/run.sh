#!/usr/bin/env bash
# Cross-builds the programs and their tests for the two ARM packages and
# runs the tests under qemu-user as the CPUs of real boards, installing the
# cross compilers, qemu-user and the targets' libraries first where they
# are missing (tests/install_deps.sh arm). With an architecture, only that
# one:
#   arm64  build-arm64, cmake/aarch64-linux-gnu.cmake: as the Cortex-A53 of
#          the Pi 3 and the Zero 2 W, the oldest 64-bit boards;
#   armhf  build-armhf, cmake/arm-linux-gnueabi.cmake (the 32-bit package
#          for every Pi): as the ARM1176 of the Pi 1 and the Zero, then
#          as the Cortex-A7 of the Pi 2.
#
# CTest puts the emulator in front of each test program; the tests that
# start the real programs start them through launchers that do the same
# (build-ARCH/emulated/), so that they run unchanged. What cannot be set
# up under emulation is skipped for a reason listed in
# tests/support/emulation.h.
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$top"
usage="usage: $0 [arm64|armhf]"
arches=(arm64 armhf)
case "${1:-}" in
  "") ;;
  arm64 | armhf) arches=("$1") ;;
  --help | -h)
    echo "$usage"
    echo "Builds build-arm64 and build-armhf (or the one named) and runs their tests under qemu-user,"
    echo "as the CPUs of the oldest boards each package is for."
    exit 0
    ;;
  *)
    echo "$usage" >&2
    exit 2
    ;;
esac
tests/install_deps.sh arm
generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi
for arch in "${arches[@]}"; do
  case "$arch" in
    arm64) toolchain=cmake/aarch64-linux-gnu.cmake cpus=(cortex-a53) ;;
    armhf) toolchain=cmake/arm-linux-gnueabi.cmake cpus=(arm1176 cortex-a7) ;;
  esac
  build="build-$arch"
  # A build directory made with another toolchain file (build-armhf was
  # once Debian's armhf compiler's) is made anew.
  cached=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
  if [ -n "$cached" ] && [ "$cached" != "$top/$toolchain" ]; then rm -rf "$build"; fi
  # One that the README's lines made keeps the generator it was made with.
  made_with=()
  [ -f "$build/CMakeCache.txt" ] || made_with=("${generator[@]}")
  cmake -S . -B "$build" "${made_with[@]}" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKAVRO_BUILD_TESTS=ON -DKAVRO_EMULATOR_CPU="${cpus[0]}" >/dev/null
  cmake --build "$build" -j "$(nproc)"
  for cpu in "${cpus[@]}"; do
    echo "== $arch: $build, its tests as $cpu"
    # The emulator's CPU is the build's (its launchers name it): nothing is
    # compiled again.
    cmake -S . -B "$build" -DKAVRO_EMULATOR_CPU="$cpu" >/dev/null
    # A guard against a hang under emulation, not a measure.
    ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 120
  done
done
