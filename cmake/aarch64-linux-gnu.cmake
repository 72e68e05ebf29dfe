# Cross-building the programs for 64-bit ARM Linux (Raspberry Pi OS 64-bit,
# Debian arm64: the Pi 3, Zero 2 W, Pi 4 and Pi 5) with Debian's
# g++-aarch64-linux-gnu:
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
# cpack -G DEB makes the arm64 package. The programs take the board's C
# library, as the PC's do.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KAVRO_CROSS_TRIPLET aarch64-linux-gnu)
set(KAVRO_CROSS_COMPILER_PACKAGE g++-aarch64-linux-gnu)
set(KAVRO_DEBIAN_ARCHITECTURE arm64)
set(KAVRO_CROSS_LOADER ld-linux-aarch64.so.1)
set(KAVRO_QEMU qemu-aarch64)
# The tests run as the CPU of the Pi 3 and the Zero 2 W, the oldest of
# these boards, unless told otherwise (-DKAVRO_EMULATOR_CPU=cortex-a72 for
# the Pi 4's, cortex-a76 for the Pi 5's).
set(KAVRO_DEFAULT_EMULATOR_CPU cortex-a53)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
