# What the two ARM toolchain files share: Debian's cross compilers for
# KAVRO_CROSS_TRIPLET, the target's libraries and headers under
# /usr/KAVRO_CROSS_TRIPLET (where Debian's -cross packages put them), and
# the target's programs run here by qemu-user. binfmt_misc may be missing,
# so nothing counts on the kernel to start a target program: CTest puts the
# emulator in front of every test program, and the tests that start the
# real programs go through launchers that do the same. (A packed program,
# which names the board's loader, runs here with -L at that directory.)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${KAVRO_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${KAVRO_CROSS_TRIPLET}-g++)

set(KAVRO_CROSS_ROOT /usr/${KAVRO_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH ${KAVRO_CROSS_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(KAVRO_QEMU_PROGRAM ${KAVRO_QEMU} REQUIRED)
# The C library's character set converters (which the -cross C library
# lacks: tests/install_deps.sh arm puts the target's in place) are found
# through GCONV_PATH, where the programs look for them on a board.
set(KAVRO_CROSS_CONVERTERS GCONV_PATH=${KAVRO_CROSS_ROOT}/lib/gconv)
# A build with tests links its programs with the target's loader and
# libraries where they are here (top CMakeLists.txt), so the emulator
# needs no -L: with -L every absolute path is looked up under the target's
# directory first, "/" itself among them, and the file layer's walk from
# the root to a link's target would start there.
set(CMAKE_CROSSCOMPILING_EMULATOR ${KAVRO_QEMU_PROGRAM} -E ${KAVRO_CROSS_CONVERTERS})
