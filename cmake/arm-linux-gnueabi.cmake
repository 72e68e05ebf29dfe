# Cross-building the programs for every 32-bit Raspberry Pi, the Pi 1 and
# the Zero (ARMv6, ARM1176) up to the Pi 5 under a 32-bit system, with
# Debian's armel compiler g++-arm-linux-gnueabi:
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabi.cmake
# cpack -G DEB makes the armhf package, which 32-bit Raspberry Pi OS and
# Debian armhf take (dpkg --print-architecture says armhf on every one).
#
# Debian's armhf toolchain cannot serve the Pi 1 and the Zero: its start
# files, C library and C++ runtime are ARMv7 with Thumb-2. The armel one's
# are ARMv5TE, which every Pi runs; our own code is compiled for ARMv6
# with its floating point unit (Raspberry Pi OS's own baseline), called
# with armel's convention (softfp). Everything is linked in (-static), so
# the programs need nothing of the board's but its kernel: an armhf system
# has no armel C library to load. The code knows (KAVRO_STATIC_C_LIBRARY):
# a static C library cannot load the character set converters
# (common/terminal/locale_charset.h).
set(CMAKE_SYSTEM_PROCESSOR armv6l)
set(KAVRO_CROSS_TRIPLET arm-linux-gnueabi)
set(KAVRO_CROSS_COMPILER_PACKAGE g++-arm-linux-gnueabi)
set(KAVRO_STATIC_C_LIBRARY ON)
set(KAVRO_DEBIAN_ARCHITECTURE armhf)
set(KAVRO_QEMU qemu-arm)
# The tests run as the Pi 1's and the Zero's CPU unless told otherwise
# (-DKAVRO_EMULATOR_CPU=cortex-a7 for the Pi 2's).
set(KAVRO_DEFAULT_EMULATOR_CPU arm1176)
set(CMAKE_C_FLAGS_INIT "-march=armv6+fp -marm -mfloat-abi=softfp -DKAVRO_STATIC_C_LIBRARY")
set(CMAKE_CXX_FLAGS_INIT "-march=armv6+fp -marm -mfloat-abi=softfp -DKAVRO_STATIC_C_LIBRARY")
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
