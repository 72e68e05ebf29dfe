#ifndef KAVRO_TESTS_FAULT_TERMINAL_OUTPUT_H_
#define KAVRO_TESTS_FAULT_TERMINAL_OUTPUT_H_

// What may reach a terminal (an xterm in UTF-8) from the programs: text of
// printable characters, carriage return, line feed, backspace and bell, and
// the escape sequences the terminal back end writes (cursor moves, colours,
// scroll margins, cursor visibility and shape, keypad and cursor-key modes,
// the Meta key's mode saved, set and restored, the questions for the
// cursor's style and colour, the cursor's colour set and given back, each
// OSC followed by an ESC). Anything else, such as a typed escape echoed raw,
// is foreign.

#include <string>
#include <string_view>

// The first foreign piece of the output, described with its offset; empty
// when there is none.
std::string ForeignTerminalOutput(std::string_view output);

#endif  // KAVRO_TESTS_FAULT_TERMINAL_OUTPUT_H_
