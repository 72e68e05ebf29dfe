// The check that the storm relies on: it passes what the back end writes
// and names what a terminal must never get from the programs.
#include "tests/fault/terminal_output.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TerminalOutputTest, PassesTheBackEndsSequencesAndNamesAnythingElse) {
  struct Case {
    const char* what;
    // Built from a plain literal, so a zero byte in a row would end its output early.
    std::string output;
    // Only whether a piece is reported is compared; its wording and offset go unchecked.
    bool foreign;
  };
  // A hex escape takes in every hex digit after it, so the first row ends one literal at ESC and
  // starts the next with D: written together they would read as the single number 0x1bD. The
  // colour rows turn on the byte after the bell: ESC passes, while an x or the end of the output
  // makes the OSC foreign.
  const Case cases[] = {
      {"start, colours, moves, shape, scroll, bell, finish",
       "\x1b[?1l\x1b>\x1b[?25l\x1b[H\x1b[0;40;92mKAVRO\x1b[5;34m\xe2\x98\xba\x1b[25m\x1b[18;3H\x1b[3 q"
       "\x1b[?25h\x1b[1;24r\x1b[24H\x1b"
       "D\x1b[r\x1b[4d\x1b[2B\x1b[3A\x1b[7G\x1b[2C\x1b[D\r\n\b\a\x1b[0m\x1b[0 q",
       false},
      {"the questions, the Meta key's mode and the cursor's colour, set and given back",
       "\x1bP$q q\x1b\\\x1b]12;?\a\x1b[c\x1b]12;rgb:aa/aa/aa\a\x1b[?1036;1039s\x1b[?1036;1039h"
       "x\x1b]12;rgb:ffff/ffff/ffff\a\x1b[0m\x1b[?1036;1039r",
       false},
      {"another cursor colour", "\x1b]12;red\a\x1b[0m", true},
      {"an OSC that no ESC follows", "\x1b]12;rgb:aa/aa/aa\ax\x1b[0m", true},
      {"an OSC at the very end", "x\x1b]12;rgb:ffff/ffff/ffff\a", true},
      {"the terminal's own colour by OSC 112, which some ignore", "\x1b]112\a\x1b[0m", true},
      {"another DCS", "\x1bP$qm\x1b\\", true},
      {"clearing the screen is not one of them", "abc\x1b[2J", true},
      {"an escape typed and echoed raw", "abc\x1b", true},
      {"an OSC title", "\x1b]0;title\a", true},
      {"a control character", "a\x01", true},
      {"a C1 control in UTF-8", "a\xc2\x9b", true},
      {"broken UTF-8", "a\xe2\x98", true},
      {"a sequence left open at the end", "\x1b[12", true},
  };
  for (const Case& c : cases) {
    // A failed row does not stop the rows after it. The message shows the piece found, or nothing
    // after the colon when a foreign row passed.
    EXPECT_EQ(ForeignTerminalOutput(c.output).empty(), !c.foreign)
        << c.what << ": " << ForeignTerminalOutput(c.output);
  }
}

}  // namespace
