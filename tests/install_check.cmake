# Installs a build into a scratch prefix and checks that the two programs and
# the manual land where a sysop looks for them. Run with cmake -P and
#   -DBUILD_DIR=<build tree> -DBINDIR=<bin dir> -DDOCDIR=<doc dir>
#   -DSOURCE_DOC=<the manual in the source tree>
# where the two directories are relative to the prefix, as GNUInstallDirs
# gives them.
foreach(var BUILD_DIR BINDIR DOCDIR SOURCE_DOC)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "install check: ${var} not given")
  endif()
endforeach()
foreach(dir BINDIR DOCDIR)
  if(IS_ABSOLUTE "${${dir}}")
    message(FATAL_ERROR "install check: ${dir} is absolute (${${dir}}); --prefix cannot move it")
  endif()
endforeach()

set(scratch "$ENV{TMPDIR}")
if(scratch STREQUAL "")
  set(scratch /tmp)
endif()
string(RANDOM LENGTH 12 ALPHABET abcdefghijklmnopqrstuvwxyz0123456789 tag)
set(prefix "${scratch}/kavro-install-${tag}")

execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(problems "")
if(NOT rc EQUAL 0)
  list(APPEND problems "cmake --install failed (${rc}): ${out}${err}")
endif()

foreach(program KAVRO KAVROCFG)
  set(path "${prefix}/${BINDIR}/${program}")
  if(NOT EXISTS "${path}")
    list(APPEND problems "${BINDIR}/${program} is missing")
    continue()
  endif()
  execute_process(COMMAND test -x "${path}" RESULT_VARIABLE notExecutable)
  if(NOT notExecutable EQUAL 0)
    list(APPEND problems "${BINDIR}/${program} is not executable")
  endif()
endforeach()

set(doc "${prefix}/${DOCDIR}/KAVRO.DOC")
if(NOT EXISTS "${doc}")
  list(APPEND problems "${DOCDIR}/KAVRO.DOC is missing")
else()
  # Byte for byte: its CR LF line ends must survive the install.
  file(SHA256 "${doc}" installed)
  file(SHA256 "${SOURCE_DOC}" shipped)
  if(NOT installed STREQUAL shipped)
    list(APPEND problems "${DOCDIR}/KAVRO.DOC differs from the manual in the source tree")
  endif()
endif()

file(REMOVE_RECURSE "${prefix}")
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "install check:\n  ${text}")
endif()
message(STATUS "install check: KAVRO, KAVROCFG in ${BINDIR}, KAVRO.DOC in ${DOCDIR}")
