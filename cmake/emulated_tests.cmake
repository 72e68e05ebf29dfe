# How a cross build for Linux runs its tests here: under qemu-user
# (KAVRO_QEMU, named by the toolchain file), as the CPU of a real board
# (KAVRO_EMULATOR_CPU). binfmt_misc may be missing, so nothing counts on
# the kernel to start a target program: CTest puts the emulator in front
# of every test program, and the tests that start the real programs go
# through launchers that do the same (top CMakeLists.txt). Included for a
# build with tests only: a build without them needs no emulator.
find_program(KAVRO_QEMU_PROGRAM ${KAVRO_QEMU})
if(NOT KAVRO_QEMU_PROGRAM)
  message(FATAL_ERROR "${KAVRO_QEMU}, which runs this build's tests, is not installed: install Debian's qemu-user "
                      "(tests/install_deps.sh arm installs all that the ARM tests need), or configure with "
                      "-DKAVRO_BUILD_TESTS=OFF")
endif()
# Without -cpu qemu emulates a CPU that takes every instruction, and a
# program built for a newer board than the one it claims would pass.
set(KAVRO_EMULATOR_CPU ${KAVRO_DEFAULT_EMULATOR_CPU} CACHE STRING "The CPU that ${KAVRO_QEMU} runs the tests as")
# (qemu-user lists them, then ends with status 1.)
execute_process(COMMAND ${KAVRO_QEMU_PROGRAM} -cpu help OUTPUT_VARIABLE cpus ERROR_QUIET)
string(REGEX MATCHALL "[^ \n]+" cpus "${cpus}")
if(NOT KAVRO_EMULATOR_CPU IN_LIST cpus)
  message(FATAL_ERROR "${KAVRO_QEMU} emulates no CPU named '${KAVRO_EMULATOR_CPU}' (${KAVRO_QEMU} -cpu help lists them)")
endif()

# The C library's character set converters (which the -cross C library
# lacks: tests/install_deps.sh arm puts the target's in place) are found
# through GCONV_PATH.
set(KAVRO_EMULATOR_ENVIRONMENT -E GCONV_PATH=${KAVRO_CROSS_ROOT}/lib/gconv)
if(KAVRO_STATIC_C_LIBRARY)
  # Static programs must not touch them (common/terminal/locale_charset.h):
  # here they find them as on a system of the compiler's architecture,
  # with the shared C library that a converter would load, so that one
  # that tried would crash in the tests.
  list(APPEND KAVRO_EMULATOR_ENVIRONMENT -E LD_LIBRARY_PATH=${KAVRO_CROSS_ROOT}/lib)
else()
  # The programs, the tested ones too, are linked with the target's loader
  # and libraries where they are here, so the emulator needs no -L: with -L
  # every absolute path is looked up under the target's directory first,
  # "/" itself among them, and the file layer's walk from the root to a
  # link's target would start there. (An RPATH, not a RUNPATH: the
  # libraries' own, libstdc++'s libm, are found there too.) The package is
  # made by a build without tests, whose programs name the board's own.
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -Wl,--dynamic-linker=${KAVRO_CROSS_ROOT}/lib/${KAVRO_CROSS_LOADER}"
         " -Wl,-rpath,${KAVRO_CROSS_ROOT}/lib -Wl,--disable-new-dtags")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${KAVRO_QEMU_PROGRAM} -cpu ${KAVRO_EMULATOR_CPU} ${KAVRO_EMULATOR_ENVIRONMENT})
