# Run by cpack for a cross build's Debian package (CPACK_PROJECT_CONFIG_FILE):
# the Depends field from dpkg-shlibdeps on the two programs, against the
# target's libraries in KAVRO_CROSS_LIBRARIES. Debian's -cross packages
# name their libraries' package with the architecture ("libc6:arm64"),
# which the package of that architecture names without it ("libc6").
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(work "${CPACK_TOPLEVEL_DIRECTORY}/cross-shlibdeps")
# dpkg-shlibdeps wants to be run from a source package's top directory.
file(MAKE_DIRECTORY "${work}/debian")
file(TOUCH "${work}/debian/control")
execute_process(COMMAND dpkg-shlibdeps -O "-l${KAVRO_CROSS_LIBRARIES}" ${KAVRO_CROSS_DEPENDS_PROGRAMS}
                WORKING_DIRECTORY "${work}" RESULT_VARIABLE status OUTPUT_VARIABLE found ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT found MATCHES "shlibs:Depends=([^\n]+)")
  message(FATAL_ERROR "dpkg-shlibdeps against ${KAVRO_CROSS_LIBRARIES} failed: ${errors}")
endif()
string(REPLACE ":${KAVRO_DEBIAN_ARCHITECTURE}" "" depends "${CMAKE_MATCH_1}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
