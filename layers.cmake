# The layers, and the one table of their rule: which folder is which
# layer, its library, the folders it may use, and the system's headers it
# must not include. The build reads it (common/CMakeLists.txt links each
# layer's library to those of the folders it uses; the top CMakeLists.txt
# refuses, at every configure, a library that links against the direction;
# tests/layers_check.cmake refuses a source that includes against it).
#
#   kavro_layer(FOLDER [LIBRARY library] [PROGRAM executable] [SYSTEM POSIX|WINDOWS]
#               [USES folder...] [FORBIDS header-pattern...])
#
# A folder may include its own headers and those of the folders it USES
# (not of the folders inside them); its library links theirs, and nothing
# beyond what they reach. FORBIDS are regular expressions for the name
# between < and > of an #include. SYSTEM: the layer is built for that
# system only. PROGRAM: the executable made of the folder's main.cc, which
# may use the program layer too (KAVRO_MAIN_USES). No product source includes the tests' headers, and no
# product library links the test support. Tests (*_test.cc) may include
# anything.
#
# Only the terminal back end (common/terminal/) knows the escape sequences
# the program sends and termios; the keys' sequences that terminals send,
# which a terminal in its own line mode sends through plain I/O too, are
# the key decoder's (common/plain/key_decoder.cc). Only the Windows console
# back end knows the console API, only the file layer's posix/ and
# windows/ know the file calls and their error codes.

# The system built for, as SYSTEM names it.
if(WIN32)
  set(KAVRO_SYSTEM WINDOWS)
else()
  set(KAVRO_SYSTEM POSIX)
endif()

set(KAVRO_LAYERS "")
function(kavro_layer folder)
  cmake_parse_arguments(PARSE_ARGV 1 layer "" "LIBRARY;PROGRAM;SYSTEM" "USES;FORBIDS")
  set(KAVRO_LAYERS ${KAVRO_LAYERS} ${folder} PARENT_SCOPE)
  foreach(field LIBRARY PROGRAM SYSTEM USES FORBIDS)
    set(KAVRO_LAYER_${field}_${folder} "${layer_${field}}" PARENT_SCOPE)
  endforeach()
endfunction()

# The system's headers, by what they reach.
set(kavro_terminal_headers "termios\\.h" "sys/ioctl\\.h" "term\\.h" "n?curses\\.h")
set(kavro_file_headers "dirent\\.h" "sys/file\\.h" "sys/stat\\.h" "cerrno" "errno\\.h")
set(kavro_process_headers "fcntl\\.h" "sys/.*" "poll\\.h" "c?signal(\\.h)?" "iconv\\.h" "langinfo\\.h"
                          "strings\\.h" "windows\\.h" "io\\.h")
set(kavro_platform_headers ${kavro_terminal_headers} ${kavro_file_headers} "unistd\\.h" ${kavro_process_headers})

# The screen model, the text console, the keys and the seams: nothing of
# ours, nothing of the system's.
kavro_layer(common/console LIBRARY kavro_console FORBIDS ${kavro_platform_headers})
# Plain text I/O that both back ends use: portable, only what every
# system's C library has (read and write, errno), and <csignal> for the
# type of the flag that the back end's interrupt handler sets
# (std::sig_atomic_t); handlers are the back end's.
kavro_layer(common/plain LIBRARY kavro_plain USES common/console
            FORBIDS ${kavro_terminal_headers} "dirent\\.h" "sys/file\\.h" "sys/stat\\.h" "fcntl\\.h" "sys/.*"
                    "poll\\.h" "signal\\.h" "iconv\\.h" "langinfo\\.h" "strings\\.h" "windows\\.h" "io\\.h")
# The POSIX terminal back end: termios and escape sequences, and what a
# terminal needs of the file calls.
kavro_layer(common/terminal LIBRARY kavro_terminal SYSTEM POSIX USES common/console common/plain
            FORBIDS "dirent\\.h" "sys/file\\.h" "windows\\.h")
# The Windows console back end: the console API.
kavro_layer(common/windows_console LIBRARY kavro_windows_console SYSTEM WINDOWS
            USES common/console common/plain
            FORBIDS ${kavro_terminal_headers} ${kavro_file_headers} "unistd\\.h" "fcntl\\.h" "sys/.*")
# The data files, the settings and the Failure: the operating system only
# through os_file.h, whose POSIX and Windows versions follow.
kavro_layer(common/files LIBRARY kavro_files FORBIDS ${kavro_platform_headers})
kavro_layer(common/files/posix USES common/files FORBIDS ${kavro_terminal_headers} "windows\\.h" "io\\.h")
kavro_layer(common/files/windows USES common/files
            FORBIDS ${kavro_terminal_headers} ${kavro_file_headers} "unistd\\.h" "fcntl\\.h" "sys/.*")
# RunProgram: wires the back ends, the console and the files; it may ask
# whether a stream is a terminal or a console.
kavro_layer(common/program LIBRARY kavro_program
            USES common/console common/plain common/terminal common/windows_console common/files
            FORBIDS ${kavro_terminal_headers} ${kavro_file_headers})
# The programs: the console and the data files only.
kavro_layer(config LIBRARY kavrocfg_lib PROGRAM KAVROCFG USES common/console common/files
            FORBIDS ${kavro_platform_headers})
kavro_layer(poster LIBRARY kavro_poster_lib PROGRAM KAVRO USES common/console common/files
            FORBIDS ${kavro_platform_headers})

# A program's main routine (main.cc) is where the program layer is wired
# in: it may include that too, and the program links it.
set(KAVRO_MAIN_USES common/program)
# The Windows wiring of a folder that holds both systems' (*_windows.cc in
# common/program/) includes nothing of the POSIX terminal back end.
set(KAVRO_WINDOWS_SOURCE "_windows\\.cc$")
set(KAVRO_WINDOWS_SOURCE_MAY_NOT_USE common/terminal)

# The layers (folders) given after `system`, and all that they use in turn;
# with `system` (POSIX or WINDOWS) only those built for it.
function(kavro_layers_reached out system)
  set(reached "")
  set(pending ${ARGN})
  while(pending)
    list(POP_FRONT pending folder)
    if(folder IN_LIST reached)
      continue()
    endif()
    if(system AND KAVRO_LAYER_SYSTEM_${folder} AND NOT KAVRO_LAYER_SYSTEM_${folder} STREQUAL system)
      continue()
    endif()
    list(APPEND reached ${folder})
    list(APPEND pending ${KAVRO_LAYER_USES_${folder}})
  endwhile()
  set(${out} ${reached} PARENT_SCOPE)
endfunction()
