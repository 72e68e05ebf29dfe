# Cross-building the programs for 64-bit ARM Linux (Raspberry Pi OS 64-bit,
# Debian arm64) with Debian's g++-aarch64-linux-gnu:
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
# What is built runs here under qemu-aarch64; cpack -G DEB makes the arm64
# package.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KAVRO_CROSS_TRIPLET aarch64-linux-gnu)
set(KAVRO_QEMU qemu-aarch64)
set(KAVRO_DEBIAN_ARCHITECTURE arm64)
set(KAVRO_CROSS_LOADER ld-linux-aarch64.so.1)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
