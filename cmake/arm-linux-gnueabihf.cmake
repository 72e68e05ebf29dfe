# Cross-building the programs for 32-bit ARM Linux with hardware floating
# point (Raspberry Pi OS 32-bit, Debian armhf) with Debian's
# g++-arm-linux-gnueabihf:
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake
# What is built runs here under qemu-arm; cpack -G DEB makes the armhf
# package.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(KAVRO_CROSS_TRIPLET arm-linux-gnueabihf)
set(KAVRO_QEMU qemu-arm)
set(KAVRO_DEBIAN_ARCHITECTURE armhf)
set(KAVRO_CROSS_LOADER ld-linux-armhf.so.3)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
