# Checks that the product's sources include only what their layer may use:
#   cmake -DROOT=<source tree> -P tests/layers_check.cmake
# Each folder may include its own headers and those of the folders listed
# for it (not of the folders inside them), nothing else of ours; no product
# source includes the tests'. Plain I/O (common/plain/) is portable: it
# includes neither back end, and the Windows build includes nothing of the
# POSIX terminal back end (common/terminal/): the Windows wiring of
# common/program/ (*_windows.cc) may not, where the POSIX wiring may. Of
# the system's headers each folder may include all but those listed
# against it: the terminal's (termios, ioctl) only common/terminal/; the file calls' (dirent, flock, stat, errno) only
# common/files/posix/ and, for what a terminal needs of them, the terminal
# back end; the Windows console's and the Windows file calls' (windows.h)
# only common/windows_console/, common/files/windows/ and the Windows
# wiring in common/program/; the portable layers (common/console/,
# common/files/ itself) and the programs none of the system's at all: the
# rest of the file layer goes through os_file.h; plain I/O only what every
# system's C library has of them (read and write, errno). common/program/ may ask
# whether a stream is a terminal or a console. Tests (*_test.cc) may
# include anything. Fails naming every include that goes against the
# direction.

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -P layers_check.cmake")
endif()

# Each folder, and the folders it may include from besides itself.
set(folders common/console common/plain common/terminal common/windows_console common/files
            common/files/posix common/files/windows common/program config poster)
set(uses_common/console "")
set(uses_common/plain common/console)
set(uses_common/terminal common/console common/plain)
set(uses_common/windows_console common/console common/plain)
set(uses_common/files "")
set(uses_common/files/posix common/files)
set(uses_common/files/windows common/files)
set(uses_common/program common/console common/plain common/terminal common/windows_console common/files)
# The Windows wiring of a folder that holds both systems' (common/program/).
set(windows_source "_windows\\.cc$")
set(uses_config common/console common/files)
set(uses_poster common/console common/files)
# A program's main routine is where the program layer is wired in.
set(main_may_include common/program)

# The system's headers that each folder must not include (regular
# expressions for the name between < and >).
set(terminal_headers "termios\\.h" "sys/ioctl\\.h" "term\\.h" "n?curses\\.h")
set(file_headers "dirent\\.h" "sys/file\\.h" "sys/stat\\.h" "cerrno" "errno\\.h")
set(platform_headers ${terminal_headers} ${file_headers} "unistd\\.h" "fcntl\\.h" "sys/.*" "poll\\.h"
    "c?signal(\\.h)?" "iconv\\.h" "langinfo\\.h" "strings\\.h" "windows\\.h" "io\\.h")
set(forbids_common/console ${platform_headers})
# Plain I/O takes <csignal> for the type of the flag that the back end's
# interrupt handler sets (std::sig_atomic_t); handlers are the back end's.
set(forbids_common/plain ${terminal_headers} "dirent\\.h" "sys/file\\.h" "sys/stat\\.h" "fcntl\\.h" "sys/.*" "poll\\.h"
    "signal\\.h" "iconv\\.h" "langinfo\\.h" "strings\\.h" "windows\\.h" "io\\.h")
set(forbids_common/terminal "dirent\\.h" "sys/file\\.h" "windows\\.h")
set(forbids_common/files ${platform_headers})
set(forbids_common/files/posix ${terminal_headers} "windows\\.h" "io\\.h")
set(forbids_common/windows_console ${terminal_headers} ${file_headers} "unistd\\.h" "fcntl\\.h" "sys/.*")
set(forbids_common/files/windows ${terminal_headers} ${file_headers} "unistd\\.h" "fcntl\\.h" "sys/.*")
set(forbids_common/program ${terminal_headers} ${file_headers})
set(forbids_config ${platform_headers})
set(forbids_poster ${platform_headers})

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
    if(source MATCHES "${windows_source}")
      list(REMOVE_ITEM may common/terminal)
    endif()
    file(STRINGS ${ROOT}/${source} systemIncludes REGEX "^#include <")
    foreach(line ${systemIncludes})
      string(REGEX REPLACE "^#include <([^>]+)>.*" "\\1" header "${line}")
      math(EXPR checked "${checked} + 1")
      foreach(pattern ${forbids_${folder}})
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

if(violations)
  message(FATAL_ERROR "includes against the layers' direction:${violations}")
endif()
if(checked EQUAL 0)
  message(FATAL_ERROR "no include was checked under ${ROOT}")
endif()
message(STATUS "layers: ${checked} includes follow the direction")
