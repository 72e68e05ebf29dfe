# Installs a build into a scratch prefix as the README says (stripped) and
# checks that the two programs, stripped, their manual pages and the
# documents land where a sysop (and Debian) looks for them, and that nothing
# else is installed. Run with cmake -P and
#   -DBUILD_DIR=<build tree> -DSOURCE_DIR=<source tree> -DGZIP=<gzip>
#   -DREADELF=<readelf> -DBINDIR=<bin dir> -DMANDIR=<man dir> -DDOCDIR=<doc dir>
#   -DKAVRO_VERSION_TEXT=<the version as the programs give it> [-DEMULATOR=<emulator,its,arguments>]
#   [-DLINTIAN_OVERRIDES=<the lintian overrides of a static build>]
# where the directories are relative to the prefix, as GNUInstallDirs
# gives them.
cmake_minimum_required(VERSION 3.25)
foreach(var BUILD_DIR SOURCE_DIR GZIP READELF BINDIR MANDIR DOCDIR KAVRO_VERSION_TEXT)
  if("${${var}}" STREQUAL "")
    message(FATAL_ERROR "install check: ${var} not given")
  endif()
endforeach()
foreach(dir BINDIR MANDIR DOCDIR)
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

execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}" --strip
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(problems "")
if(NOT rc EQUAL 0)
  list(APPEND problems "cmake --install failed (${rc}): ${out}${err}")
endif()

# Debian looks for the documents under the package's name.
if(NOT DOCDIR MATCHES "(^|/)share/doc/kavro$")
  list(APPEND problems "the documents go to ${DOCDIR}, not share/doc/kavro")
endif()

set(expected
    "${BINDIR}/KAVRO" "${BINDIR}/KAVROCFG" "${MANDIR}/man1/KAVRO.1.gz" "${MANDIR}/man1/KAVROCFG.1.gz"
    "${DOCDIR}/KAVRO.DOC" "${DOCDIR}/README.md" "${DOCDIR}/copyright" "${DOCDIR}/changelog.gz"
    "${DOCDIR}/examples/kavro.service" "${DOCDIR}/examples/kavro.timer" "${DOCDIR}/examples/kavro.crontab"
    ${LINTIAN_OVERRIDES})
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${prefix}" "${prefix}/*")
foreach(path ${installed})
  if(NOT path IN_LIST expected)
    list(APPEND problems "${path} is installed but belongs to no sysop's install")
  endif()
endforeach()
foreach(path ${expected})
  if(NOT EXISTS "${prefix}/${path}")
    list(APPEND problems "${path} is missing")
  endif()
endforeach()

foreach(program KAVRO KAVROCFG)
  set(path "${prefix}/${BINDIR}/${program}")
  if(EXISTS "${path}")
    execute_process(COMMAND test -x "${path}" RESULT_VARIABLE notExecutable)
    if(NOT notExecutable EQUAL 0)
      list(APPEND problems "${BINDIR}/${program} is not executable")
    endif()
    # Stripped: no symbol table and no debug sections (the build's own
    # program, a RelWithDebInfo one in the tests, has both).
    execute_process(COMMAND "${READELF}" -W -S "${path}" RESULT_VARIABLE rc OUTPUT_VARIABLE sections
                    ERROR_VARIABLE err)
    if(NOT rc EQUAL 0 OR NOT sections MATCHES " \\.text ")
      list(APPEND problems "readelf shows no sections of ${BINDIR}/${program} (${rc}): ${err}")
    elseif(sections MATCHES " \\.(symtab|debug_[a-z_]+) ")
      list(APPEND problems "${BINDIR}/${program} is not stripped: it holds .${CMAKE_MATCH_1}")
    endif()
  endif()
endforeach()

# Byte for byte: KAVRO.DOC's CR LF line ends must survive the install.
foreach(name KAVRO.DOC README.md)
  if(EXISTS "${prefix}/${DOCDIR}/${name}")
    file(SHA256 "${prefix}/${DOCDIR}/${name}" installedSum)
    file(SHA256 "${SOURCE_DIR}/${name}" shippedSum)
    if(NOT installedSum STREQUAL shippedSum)
      list(APPEND problems "${DOCDIR}/${name} differs from the one in the source tree")
    endif()
  endif()
endforeach()

# The compressed files hold their sources: the changelog unchanged, the
# manual pages with the install's own place of KAVRO.DOC, under the prefix
# given to the install, and the version filled in.
set(KAVRO_DOC_PATH "${prefix}/${DOCDIR}/KAVRO.DOC")
foreach(page KAVRO.1 KAVROCFG.1)
  configure_file("${SOURCE_DIR}/man/${page}" "${prefix}-expected/${page}" @ONLY)
  file(READ "${SOURCE_DIR}/man/${page}" text)
  string(FIND "${text}" "@KAVRO_DOC_PATH@" at)
  if(at LESS 0)
    list(APPEND problems "man/${page} does not name KAVRO.DOC's place")
  endif()
endforeach()
foreach(pair "${prefix}-expected/KAVRO.1=${MANDIR}/man1/KAVRO.1.gz"
             "${prefix}-expected/KAVROCFG.1=${MANDIR}/man1/KAVROCFG.1.gz" "packaging/changelog=${DOCDIR}/changelog.gz")
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 path)
  if(EXISTS "${prefix}/${path}")
    execute_process(COMMAND "${GZIP}" -dc "${prefix}/${path}" RESULT_VARIABLE rc OUTPUT_VARIABLE unpacked)
    if(IS_ABSOLUTE "${source}")
      file(READ "${source}" text)
    else()
      file(READ "${SOURCE_DIR}/${source}" text)
    endif()
    if(NOT rc EQUAL 0)
      list(APPEND problems "${path} is not a gzip file")
    elseif(NOT unpacked STREQUAL text)
      list(APPEND problems "${path} does not hold ${source}")
    endif()
  endif()
endforeach()

# --help names the manual where this install put it, under --prefix (run
# under EMULATOR, its words joined by commas, for a cross build).
string(REPLACE "," ";" emulator "${EMULATOR}")
foreach(program KAVRO KAVROCFG)
  execute_process(COMMAND ${emulator} "${prefix}/${BINDIR}/${program}" --help RESULT_VARIABLE rc OUTPUT_VARIABLE usage)
  string(FIND "${usage}" "The sysop's manual, ${prefix}/${DOCDIR}/KAVRO.DOC, tells the rest." at)
  if(NOT rc EQUAL 0 OR at LESS 0)
    list(APPEND problems "${program} --help does not name ${prefix}/${DOCDIR}/KAVRO.DOC: ${usage}")
  endif()
endforeach()

# The copyright file in Debian's machine-readable form, with the licence of
# LICENSE, each line indented by one space.
set(copyright "${prefix}/${DOCDIR}/copyright")
if(EXISTS "${copyright}")
  file(READ "${copyright}" text)
  if(NOT text MATCHES "^Format: https://www\\.debian\\.org/doc/packaging-manuals/copyright-format/1\\.0/\n")
    list(APPEND problems "${DOCDIR}/copyright does not begin with the machine-readable Format line")
  endif()
  if(NOT text MATCHES "\nFiles: \\*\nCopyright: [0-9]+ The KAVRO project\nLicense: Expat\n")
    list(APPEND problems "${DOCDIR}/copyright names no Files, holder and Expat licence paragraph")
  endif()
  file(STRINGS "${SOURCE_DIR}/LICENSE" lines)
  list(FILTER lines EXCLUDE REGEX "^(MIT License|Copyright .*|)$")
  foreach(line ${lines})
    string(FIND "${text}" "\n ${line}\n" at)
    if(at LESS 0)
      list(APPEND problems "${DOCDIR}/copyright lacks the licence line \"${line}\"")
    endif()
  endforeach()
endif()

file(REMOVE_RECURSE "${prefix}" "${prefix}-expected")
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "install check:\n  ${text}")
endif()
message(STATUS "install check: the programs in ${BINDIR} (stripped), their pages in ${MANDIR}/man1, "
               "the documents in ${DOCDIR}, nothing else")
