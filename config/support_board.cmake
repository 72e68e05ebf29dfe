# The support board that a board passing KAVRO on names on KAVROCFG's exit
# screen (cmake -DKAVRO_SUPPORT_BOARD=...), made into a compile definition.
#
# kavro_support_board_definition(<out> <value>) sets <out> to the definition
# for <value>, or to nothing for the empty value (the distribution's own
# lines). The value must fit the row behind "Support: " and be printable
# ASCII, since the screen shows code page 437 bytes. Every character but
# letters and digits goes in as an octal escape, so that no quote, blank,
# semicolon or backslash of a board's name can reach a shell or CMake's
# lists on its way into the program.

set(KAVRO_SUPPORT_BOARD_MAX 71)  # 80 columns less "Support: "

function(kavro_support_board_definition out value)
  if(value STREQUAL "")
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  string(LENGTH "${value}" length)
  if(length GREATER KAVRO_SUPPORT_BOARD_MAX)
    message(FATAL_ERROR "KAVRO_SUPPORT_BOARD is ${length} characters long; the exit screen's row has room "
                        "for ${KAVRO_SUPPORT_BOARD_MAX}: \"${value}\"")
  endif()
  if(NOT value MATCHES "^[ -~]+$")
    message(FATAL_ERROR "KAVRO_SUPPORT_BOARD may hold only printable ASCII characters: \"${value}\"")
  endif()
  set(escaped "")
  math(EXPR last "${length} - 1")
  foreach(i RANGE ${last})
    string(SUBSTRING "${value}" ${i} 1 c)
    if(c MATCHES "^[A-Za-z0-9]$")
      string(APPEND escaped "${c}")
    else()
      string(HEX "${c}" hex)
      math(EXPR code "0x${hex}")
      math(EXPR d1 "${code} / 64")
      math(EXPR d2 "(${code} / 8) % 8")
      math(EXPR d3 "${code} % 8")
      string(APPEND escaped "\\${d1}${d2}${d3}")
    endif()
  endforeach()
  set(${out} "KAVRO_SUPPORT_BOARD=\"${escaped}\"" PARENT_SCOPE)
endfunction()
