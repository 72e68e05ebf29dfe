# The configure's check of 64-bit file offsets and time
# (cmake/offsets_and_time_check.cc) on a 32-bit target: it does not compile
# with the compiler's defaults (32-bit off_t and time_t) and compiles with
# the definitions every build is given.
#   cmake -DCXX=<compiler> -DCHECK=<check source> -DDEFINITIONS=<NAME=VALUE,...>
#         -P tests/offsets_check_refuses.cmake
string(REPLACE "," ";" DEFINITIONS "${DEFINITIONS}")
set(flags)
foreach(definition ${DEFINITIONS})
  list(APPEND flags -D${definition})
endforeach()
if(NOT flags MATCHES "_FILE_OFFSET_BITS=64")
  message(FATAL_ERROR "the build is not given _FILE_OFFSET_BITS=64: ${DEFINITIONS}")
endif()
execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only ${CHECK} RESULT_VARIABLE bare ERROR_VARIABLE bareErrors)
if(bare EQUAL 0)
  message(FATAL_ERROR "the check takes a 32-bit build without ${DEFINITIONS}")
endif()
if(NOT bareErrors MATCHES "off_t is 32 bits")
  message(FATAL_ERROR "the check refused the bare build, but not for its off_t:\n${bareErrors}")
endif()
execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only ${flags} ${CHECK} RESULT_VARIABLE given
                ERROR_VARIABLE givenErrors)
if(NOT given EQUAL 0)
  message(FATAL_ERROR "the check refuses the build with ${DEFINITIONS}:\n${givenErrors}")
endif()
# Each definition is needed: with 64-bit offsets alone time_t is 32 bits
# (glibc 2.34 and later, which every target here has).
if(DEFINITIONS MATCHES "_TIME_BITS=64")
  execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only -D_FILE_OFFSET_BITS=64 ${CHECK} RESULT_VARIABLE offsets
                  ERROR_VARIABLE offsetsErrors)
  if(offsets EQUAL 0 OR NOT offsetsErrors MATCHES "time_t is 32 bits")
    message(FATAL_ERROR "the check takes a 32-bit build whose time_t is 32 bits:\n${offsetsErrors}")
  endif()
endif()
