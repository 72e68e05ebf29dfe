# What the two ARM toolchain files share: Debian's cross compilers for
# KAVRO_CROSS_TRIPLET (in the Debian package KAVRO_CROSS_COMPILER_PACKAGE),
# and the target's libraries and headers under /usr/KAVRO_CROSS_TRIPLET
# (where Debian's -cross packages put them). How the tests run the
# target's programs here, under qemu-user, is cmake/emulated_tests.cmake's.
set(CMAKE_SYSTEM_NAME Linux)
# Looked for here, so that a machine without the compiler hears which
# package brings it. After this error CMake would also complain of no
# compiler and no build program, not looked for yet: the compiler is named
# and the build program looked for as CMake does, so that only a missing
# one is reported.
find_program(KAVRO_CROSS_CXX ${KAVRO_CROSS_TRIPLET}-g++)
if(NOT KAVRO_CROSS_CXX)
  set(CMAKE_CXX_COMPILER ${KAVRO_CROSS_TRIPLET}-g++)
  if(CMAKE_GENERATOR MATCHES "^Ninja")
    find_program(CMAKE_MAKE_PROGRAM NAMES ninja-build ninja samu)
  elseif(CMAKE_GENERATOR MATCHES "Makefiles$")
    find_program(CMAKE_MAKE_PROGRAM NAMES gmake make smake)
  endif()
  message(FATAL_ERROR "${KAVRO_CROSS_TRIPLET}-g++ is not installed: install Debian's ${KAVRO_CROSS_COMPILER_PACKAGE} "
                      "(as root: apt install ${KAVRO_CROSS_COMPILER_PACKAGE})")
endif()
set(CMAKE_CXX_COMPILER ${KAVRO_CROSS_CXX})
# GoogleTest's own project, built with the tests, wants a C compiler too
# (the same package brings it).
set(CMAKE_C_COMPILER ${KAVRO_CROSS_TRIPLET}-gcc)

set(KAVRO_CROSS_ROOT /usr/${KAVRO_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH ${KAVRO_CROSS_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
