# Checks that the product's sources include only what their layer may use:
#   cmake -DROOT=<source tree> -P tests/layers_check.cmake
# Each folder may include its own headers and those of the folders listed
# for it (not of the folders inside them), nothing else of ours; no product
# source includes the tests'. So only common/files/posix/ reaches the POSIX
# file calls' headers (common/files/windows/ the Windows ones): the rest of
# the file layer goes through os_file.h.
# Tests (*_test.cc) may include anything. Fails naming every include that
# goes against the direction.

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -P layers_check.cmake")
endif()

# Each folder, and the folders it may include from besides itself.
set(folders common/console common/terminal common/windows_console common/files common/files/posix
            common/files/windows common/program config poster)
set(uses_common/console "")
set(uses_common/terminal common/console)
set(uses_common/windows_console common/console)
set(uses_common/files "")
set(uses_common/files/posix common/files)
set(uses_common/files/windows common/files)
set(uses_common/program common/console common/terminal common/windows_console common/files)
set(uses_config common/console common/files)
set(uses_poster common/console common/files)
# A program's main routine is where the program layer is wired in.
set(main_may_include common/program)

set(violations "")
set(checked 0)
foreach(folder ${folders})
  set(allowed ${folder} ${uses_${folder}})
  file(GLOB sources RELATIVE ${ROOT} ${ROOT}/${folder}/*.cc ${ROOT}/${folder}/*.h)
  foreach(source ${sources})
    if(source MATCHES "_test\\.cc$")
      continue()
    endif()
    set(may ${allowed})
    if(source MATCHES "/main\\.cc$")
      list(APPEND may ${main_may_include})
    endif()
    file(STRINGS ${ROOT}/${source} includes REGEX "^#include \"")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
      math(EXPR checked "${checked} + 1")
      set(ok FALSE)
      foreach(prefix ${may})
        if(header MATCHES "^${prefix}/[^/]+$")
          set(ok TRUE)
        endif()
      endforeach()
      if(NOT ok)
        list(JOIN may ", " mayText)
        string(APPEND violations "\n  ${source}: #include \"${header}\" (${folder} may use ${mayText})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "includes against the layers' direction:${violations}")
endif()
if(checked EQUAL 0)
  message(FATAL_ERROR "no include was checked under ${ROOT}")
endif()
message(STATUS "layers: ${checked} includes follow the direction")
