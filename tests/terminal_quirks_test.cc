// What real terminals showed that an emulator alone did not: rxvt shows
// blink as a bright background, so a blank must never go out blinking;
// Alt+letter comes as ESC and the letter (and xterm sends it as ESC only
// when asked to); some terminals refill row 25 from their scrollback after
// a resize; a black-on-white terminal's cursor vanishes on the black
// screen unless the program gives it a colour.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/support/config_on_terminal.h"
#include "tests/support/expected_poster.h"
#include "tests/support/pty_session.h"
#include "tests/support/records.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/terminal_bytes.h"
#include "tests/support/terminal_screen.h"

namespace {

using test_support::ScratchDir;

using test_support::ChanceRecord;
using test_support::Layout;
using test_support::TextRecords;

TEST(TerminalQuirksTest, PosterSendsNoBlankWithBlinkOn) {
  ScratchDir dir;
  dir.Write("KAVRO.DAT", TextRecords({"News"}, Layout::kPadded));
  dir.Write("Kavro3.dat", ChanceRecord(1, Layout::kPadded));  // every run posts
  PtySession s({KAVRO_BINARY}, {.directory = dir.path()});
  ASSERT_TRUE(s.WaitForExit());
  ASSERT_TRUE(s.screen().Contains(poster_test::HitLine()));
  EXPECT_TRUE(s.screen().At(5, 1).blink);
  EXPECT_TRUE(s.screen().At(4, 25).blink);  // the number
  EXPECT_EQ(BlanksWrittenBlinking(s.output()), 0);
}

// The keys as tmux, VTE, Konsole and rxvt send them, and xterm once the
// program has it send ESC for Meta (which it asks for at start).
TEST(TerminalQuirksTest, AltBAndAltFMoveByWordsAndKeepTheLine) {
  ScratchDir dir;
  PrepareConfig(dir, {"Old"});
  PtySession s({KAVROCFG_BINARY}, {.directory = dir.path()});
  ASSERT_TRUE(OpenMessageA(s));
  EXPECT_NE(s.output().find("\x1b[?1036;1039h"), std::string::npos);
  s.Send("one two three");
  s.Send(
      "\x1b"
      "b");  // Alt+b: to the start of "three"
  s.Send("T");
  s.Send(
      "\x1b"
      "b\x1b"
      "b\x1b"
      "b");  // to the start of "Three", "two", "one"
  s.Send(
      "\x1b"
      "f");  // Alt+f: to the start of "two"
  s.Send("W");
  s.Send("\x1b\x1b[D");  // rxvt's Alt+Left: one to the left
  s.Send("_");
  s.Send(
      "\x1b"
      "d");  // another Alt key: nothing at all
  ASSERT_TRUE(s.WaitUntil([](const TerminalScreen& t) { return t.Contains("? one _wo Three"); }))
      << s.screen().Text();
  ASSERT_TRUE(s.WaitForInputWait());
  s.Send("\r");
  ASSERT_TRUE(s.WaitForText("A) one _wo Three"));
  EXPECT_EQ(FirstText(dir, "KAVRO.DAT"), "one _wo Three");
  s.Send("x\r");
  ASSERT_TRUE(s.WaitForExit());
}

TEST(TerminalQuirksTest, Row25IsClearedOnceAfterCtrlLAndAfterAResize) {
  ScratchDir dir;
  PrepareConfig(dir, {"Hello"});
  PtySession s({KAVROCFG_BINARY}, {.directory = dir.path(), .shownBefore = "\x1b[25;1Hrow 25 stays\x1b[H"});
  ASSERT_TRUE(s.WaitForInputWait());
  EXPECT_EQ(s.screen().RowText(25), "row 25 stays");
  auto row25Black = [](const TerminalScreen& t) {
    if (!t.RowText(25).empty()) return false;
    for (int c = 1; c <= 80; ++c) {
      if (t.At(25, c).bg != 0) return false;  // black, not the terminal's own background
    }
    return true;
  };
  s.Send("\x0c");  // Ctrl+L
  ASSERT_TRUE(s.WaitUntil(row25Black)) << s.screen().RowText(25);
  EXPECT_EQ(CompareWithModel(s.screen(), MenuModel({"Hello"})), "");
  // The emulator pushes the top rows out of sight when it gets shorter
  // than the cursor's row: the program has seen the size once they are back.
  s.Resize(15, 50);
  ASSERT_TRUE(
      s.WaitUntil([](const TerminalScreen& t) { return CompareWithModel(t, MenuModel({"Hello"})).empty(); }));
  s.Resize(25, 80);
  ASSERT_TRUE(s.WaitUntil([&](const TerminalScreen& t) {
    return row25Black(t) && CompareWithModel(t, MenuModel({"Hello"})).empty();
  }));
  s.Send("x\r");
  ASSERT_TRUE(s.WaitForExit());
}

// The cursor's colour, and xterm's Meta mode, where the terminal takes
// them; the Linux console would show the text of these sequences.
TEST(TerminalQuirksTest, CursorColourWhileTheProgramRunsButNotOnTheLinuxConsole) {
  for (const std::string term : {"xterm-256color", "rxvt-unicode-256color", "tmux-256color", "linux"}) {
    SCOPED_TRACE(term);
    ScratchDir dir;
    PrepareConfig(dir, {"Hello"});
    PtySession s({KAVROCFG_BINARY}, {.directory = dir.path(), .term = term});
    ASSERT_TRUE(s.WaitForInputWait());
    const std::size_t set = s.output().find("\x1b]12;rgb:aa/aa/aa\a");
    s.Send("x\r");
    ASSERT_TRUE(s.WaitForExit());
    if (term == "linux") {
      EXPECT_EQ(s.output().find("\x1b]"), std::string::npos);
      EXPECT_EQ(s.output().find("1036"), std::string::npos);
    } else {
      ASSERT_NE(set, std::string::npos);
      EXPECT_NE(s.output().find("\x1b]112\a", set), std::string::npos);
      EXPECT_NE(s.output().find("\x1b[?1036;1039r", set), std::string::npos);
    }
  }
}

}  // namespace
