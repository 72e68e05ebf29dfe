# The layer check itself: on a tree that goes against the direction it must
# fail and name each wrong include, and pass on the same tree put right.
#   cmake -DCHECK=tests/layers_check.cmake -DWORK=<scratch directory> -P tests/layers_check_refuses.cmake

set(tree ${WORK}/layers-check-tree)
file(REMOVE_RECURSE ${tree})
file(WRITE ${tree}/common/console/screen.h "#include \"common/console/text_color.h\"\n")
file(WRITE ${tree}/common/files/record_file.cc
     "#include \"common/files/record_file.h\"\n#include \"common/terminal/charset.h\"\n")
file(WRITE ${tree}/common/console/text_console.cc "#include \"tests/support/fake_console_io.h\"\n")
file(WRITE ${tree}/config/main_menu.cc "#include \"common/program/program.h\"\n")
file(WRITE ${tree}/config/main.cc "#include \"common/program/program.h\"\n")
file(WRITE ${tree}/poster/news_log.cc "#include \"common/files/os_file.h\"\n#include \"common/files/posix/file_lock.h\"\n")
file(WRITE ${tree}/common/files/posix/os_file.cc
     "#include <fcntl.h>\n#include <cerrno>\n#include \"common/files/os_file.h\"\n#include \"common/files/posix/file_lock.h\"\n")
# System headers out of their layers, and in them.
file(WRITE ${tree}/common/console/cp437.cc "#include <cstdint>\n#include <termios.h>\n")
file(WRITE ${tree}/common/files/news_config.cc "#include <fcntl.h>\n")
file(WRITE ${tree}/common/files/posix/open_files.cc "#include <sys/ioctl.h>\n")
file(WRITE ${tree}/common/terminal/terminal_session.cc "#include <termios.h>\n#include <dirent.h>\n")
file(WRITE ${tree}/common/terminal/plain_terminal.cc "#include <termios.h>\n#include <sys/stat.h>\n#include <cerrno>\n")
# Plain I/O and the Windows wiring reach nothing of the POSIX terminal back
# end, which the POSIX wiring may.
file(WRITE ${tree}/common/plain/plain_io.cc
     "#include <unistd.h>\n#include <termios.h>\n#include \"common/console/keys.h\"\n"
     "#include \"common/terminal/locale_charset.h\"\n")
file(WRITE ${tree}/common/program/program_windows.cc
     "#include \"common/plain/plain_io.h\"\n#include \"common/terminal/plain_terminal.h\"\n")
file(WRITE ${tree}/common/program/program.cc
     "#include <unistd.h>\n#include <sys/stat.h>\n#include \"common/terminal/plain_terminal.h\"\n")
file(WRITE ${tree}/poster/random_source.cc "#include <cmath>\n#include <windows.h>\n")
# A folder the table does not name.
file(WRITE ${tree}/common/extra/helper.cc "#include \"common/console/keys.h\"\n")

execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${tree} -P ${CHECK} RESULT_VARIABLE result ERROR_VARIABLE errors)
if(result EQUAL 0)
  message(FATAL_ERROR "the layer check passed a tree that goes against the direction")
endif()
foreach(wrong "common/files/record_file.cc: #include \"common/terminal/charset.h\""
              "common/console/text_console.cc: #include \"tests/support/fake_console_io.h\""
              "config/main_menu.cc: #include \"common/program/program.h\""
              "poster/news_log.cc: #include \"common/files/posix/file_lock.h\""
              "common/console/cp437.cc: #include <termios.h>"
              "common/files/news_config.cc: #include <fcntl.h>"
              "common/files/posix/open_files.cc: #include <sys/ioctl.h>"
              "common/terminal/terminal_session.cc: #include <dirent.h>"
              "common/program/program.cc: #include <sys/stat.h>"
              "common/plain/plain_io.cc: #include <termios.h>"
              "common/plain/plain_io.cc: #include \"common/terminal/locale_charset.h\""
              "common/program/program_windows.cc: #include \"common/terminal/plain_terminal.h\""
              "poster/random_source.cc: #include <windows.h>"
              "common/extra/: sources in a folder that the table of the layers does not name")
  string(FIND "${errors}" "${wrong}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the layer check did not name ${wrong}:\n${errors}")
  endif()
endforeach()
foreach(right "screen.h" "config/main.cc" "posix/os_file.cc" "common/files/os_file.h\"" "<cstdint>" "<termios.h> (not a header of common/terminal" "plain_terminal.cc" "plain_io.cc: #include <unistd.h>" "keys.h" "program.cc: #include \"common/terminal" "\"common/plain/plain_io.h\"" "<unistd.h>" "<cmath>")
  string(FIND "${errors}" "${right}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the layer check named an include that is allowed (${right}):\n${errors}")
  endif()
endforeach()

# Put right, the same tree passes.
file(REMOVE_RECURSE ${tree}/common/extra)
file(REMOVE ${tree}/common/console/text_console.cc ${tree}/config/main_menu.cc ${tree}/poster/news_log.cc
     ${tree}/common/console/cp437.cc ${tree}/common/files/news_config.cc ${tree}/common/files/posix/open_files.cc
     ${tree}/poster/random_source.cc)
file(WRITE ${tree}/common/terminal/terminal_session.cc "#include <termios.h>\n")
file(WRITE ${tree}/common/program/program.cc "#include <unistd.h>\n")
file(WRITE ${tree}/common/plain/plain_io.cc "#include <unistd.h>\n#include \"common/console/keys.h\"\n")
file(WRITE ${tree}/common/program/program_windows.cc "#include \"common/plain/plain_io.h\"\n")
file(WRITE ${tree}/common/files/record_file.cc "#include \"common/files/record_file.h\"\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${tree} -P ${CHECK} RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the layer check refused a tree that follows the direction:\n${errors}")
endif()
file(REMOVE_RECURSE ${tree})
message(STATUS "the layer check refuses what it should, and only that")
