# Run by cpack for the Debian package (CPACK_PROJECT_CONFIG_FILE): its
# Depends from what the two programs reference of the C library, the same
# way for every architecture. The C++ runtime is linked in, so the only
# shared libraries they may need are the C library's (libc6 holds libc,
# libm and the loader), and the newest of the symbol versions that they
# name is the oldest C library they run with:
# GLIBC_2.34 makes "libc6 (>= 2.34)". (The C library's own shlibs file
# would ask for the release it was built from, whatever the programs
# use.) A statically linked build (cmake/arm-linux-gnueabi.cmake) needs no
# library and has no Depends.
#   KAVRO_DEPENDS_PROGRAMS  the programs, as built
#   KAVRO_READELF           readelf for them
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(newest "")
foreach(program ${KAVRO_DEPENDS_PROGRAMS})
  get_filename_component(name "${program}" NAME)
  execute_process(COMMAND "${KAVRO_READELF}" -W --dynamic --version-info "${program}" RESULT_VARIABLE status
                  OUTPUT_VARIABLE found ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${KAVRO_READELF} could not read ${program}: ${errors}")
  endif()
  string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]+\\]" needed "${found}")
  foreach(entry ${needed})
    string(REGEX REPLACE ".*\\[(.+)\\]$" "\\1" library "${entry}")
    if(NOT library MATCHES "^(libc\\.so\\.6|libm\\.so\\.6|ld-linux[-a-z0-9_.]*\\.so\\.[0-9]+)$")
      message(FATAL_ERROR "${name} needs ${library}, not only the C library: no Depends is known for it")
    endif()
  endforeach()
  string(FIND "${found}" "Version needs section" at)
  if(at LESS 0)
    if(needed)
      message(FATAL_ERROR "${name} needs the C library but names none of its symbol versions")
    endif()
    continue()
  endif()
  string(SUBSTRING "${found}" ${at} -1 needs)
  string(REGEX MATCHALL "Name: [^ \n]+" versions "${needs}")
  foreach(version ${versions})
    string(REPLACE "Name: " "" version "${version}")
    if(NOT version MATCHES "^GLIBC_([0-9]+(\\.[0-9]+)+)$")
      message(FATAL_ERROR "${name} references ${version}, which names no release of the C library")
    endif()
    if(newest STREQUAL "" OR CMAKE_MATCH_1 VERSION_GREATER newest)
      set(newest "${CMAKE_MATCH_1}")
    endif()
  endforeach()
endforeach()
if(newest)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= ${newest})")
endif()
