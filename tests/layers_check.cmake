# Checks that the product's sources include only what their layer may use,
# by the table of the layers (layers.cmake, beside the top CMakeLists.txt):
#   cmake -DROOT=<source tree> -P tests/layers_check.cmake
# Each folder may include its own headers and those of the folders it uses
# (not of the folders inside them), nothing else of ours, and none of the
# system's headers that the table forbids it; a main.cc may include the
# program layer too, and the Windows wiring (*_windows.cc) nothing of the
# POSIX terminal back end. No product source includes the tests'. Tests
# (*_test.cc) may include anything, and every folder of sources is a layer
# of the table. Fails naming every include that goes against the
# direction, and every folder the table does not name.

cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -P layers_check.cmake")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../layers.cmake)

set(violations "")
set(checked 0)
foreach(folder ${KAVRO_LAYERS})
  set(allowed ${folder} ${KAVRO_LAYER_USES_${folder}})
  file(GLOB sources RELATIVE ${ROOT} ${ROOT}/${folder}/*.cc ${ROOT}/${folder}/*.h)
  foreach(source ${sources})
    if(source MATCHES "_test\\.cc$")
      continue()
    endif()
    set(may ${allowed})
    if(source MATCHES "/main\\.cc$")
      list(APPEND may ${KAVRO_MAIN_USES})
    endif()
    if(source MATCHES "${KAVRO_WINDOWS_SOURCE}")
      list(REMOVE_ITEM may ${KAVRO_WINDOWS_SOURCE_MAY_NOT_USE})
    endif()
    file(STRINGS ${ROOT}/${source} systemIncludes REGEX "^#include <")
    foreach(line ${systemIncludes})
      string(REGEX REPLACE "^#include <([^>]+)>.*" "\\1" header "${line}")
      math(EXPR checked "${checked} + 1")
      foreach(pattern ${KAVRO_LAYER_FORBIDS_${folder}})
        if(header MATCHES "^(${pattern})$")
          string(APPEND violations "\n  ${source}: #include <${header}> (not a header of ${folder})")
        endif()
      endforeach()
    endforeach()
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

# Every folder of the product's sources is a layer of the table, so that
# none escapes the rule.
file(GLOB_RECURSE productSources RELATIVE ${ROOT} ${ROOT}/common/*.cc ${ROOT}/common/*.h ${ROOT}/config/*.cc
     ${ROOT}/config/*.h ${ROOT}/poster/*.cc ${ROOT}/poster/*.h)
set(unnamed "")
foreach(source ${productSources})
  get_filename_component(folder ${source} DIRECTORY)
  if(NOT folder IN_LIST KAVRO_LAYERS AND NOT folder IN_LIST unnamed)
    list(APPEND unnamed ${folder})
    string(APPEND violations "\n  ${folder}/: sources in a folder that the table of the layers does not name")
  endif()
endforeach()

if(violations)
  message(FATAL_ERROR "includes against the layers' direction:${violations}")
endif()
if(checked EQUAL 0)
  message(FATAL_ERROR "no include was checked under ${ROOT}")
endif()
message(STATUS "layers: ${checked} includes follow the direction")
