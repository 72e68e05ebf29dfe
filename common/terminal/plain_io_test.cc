#include "common/terminal/plain_io.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/captured_output.h"

namespace {

using test_support::CapturedStdout;

// The bell is the same byte in every character set; UTF-8 is there on
// every system.
const Charset& Utf8() {
  static const Charset utf8 = Charset::Utf8();
  return utf8;
}

// A plain display on a terminal (TERM=dumb) rings the bell for a refused
// key, and once for a run of tones played back to back; into a file or a
// pipe nothing rings, and no tone is to be waited for.
TEST(PlainDisplay, RingsTheBellOnATerminalOnlyOnceForARunOfTones) {
  for (const bool bell : {true, false}) {
    SCOPED_TRACE(bell ? "a terminal" : "a file");
    CapturedStdout out;
    {
      PlainDisplay display(STDOUT_FILENO, false, bell, &Utf8);
      EXPECT_EQ(display.PlaysTones(), bell);
      display.Beep();
      for (int frequency : {50, 100, 150, 250}) display.StartTone(frequency, 85'000);
      display.StopTone();
      display.StartTone(440, 85'000);  // a run of its own
      display.StopTone();
    }
    EXPECT_EQ(out.Take(), bell ? "\a\a\a" : "");
  }
}

}  // namespace
