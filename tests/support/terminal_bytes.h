#ifndef KAVRO_TESTS_SUPPORT_TERMINAL_BYTES_H_
#define KAVRO_TESTS_SUPPORT_TERMINAL_BYTES_H_

// What a program's bytes to its terminal do where the emulator cannot tell:
// whether a blank went out with blink on (the emulator shows a blinking
// blank as a blank, rxvt as a bright bar).
//
//   EXPECT_EQ(BlanksWrittenBlinking(s.output()), 0);

#include <string_view>

// The spaces written while SGR blink (5 or 6) was in force, following every
// SGR sequence (0 and an empty one end it, as 25 does).
int BlanksWrittenBlinking(std::string_view output);

#endif  // KAVRO_TESTS_SUPPORT_TERMINAL_BYTES_H_
