# cmake -DVALUE=<a board's name> -P support_board_check.cmake: the definition
# the build would make of it, or the reason it refuses the name.
include(${CMAKE_CURRENT_LIST_DIR}/support_board.cmake)
kavro_support_board_definition(definition "${VALUE}")
message("${definition}")
