// The test harness itself: a pty session read back through the emulator.
#include "tests/support/pty_session.h"

#include <gtest/gtest.h>

#include <csignal>

#include "tests/support/program_run.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/terminal_screen.h"

namespace {

using test_support::RedirectedRun;
using test_support::RunRedirected;
using test_support::ScratchDir;

TEST(TerminalScreenTest, ReadsCharactersColoursAndAttributesBack) {
  TerminalScreen term(25, 80);
  // A lands in column 3 as bright green (92, index 10) on black. The second sequence changes only
  // blink and foreground, so the face in column 4 keeps background 0. The reset puts the blank in
  // column 5 back to the default background, -1. B fills column 6 and leaves the cursor at 7.
  term.Feed("\x1b[2;3H\x1b[0;40;92mA\x1b[5;34m\xe2\x98\xba\x1b[0m \x1b[1;7mB");
  EXPECT_EQ(term.RowText(2), "  A☺ B");
  EXPECT_EQ(term.At(2, 3), (TerminalCell{U'A', 10, 0, false}));
  EXPECT_EQ(term.At(2, 4), (TerminalCell{U'☺', 4, 0, true}));
  EXPECT_EQ(term.At(2, 5).bg, -1);
  EXPECT_TRUE(term.At(2, 6).bold);
  EXPECT_TRUE(term.At(2, 6).reverse);
  EXPECT_EQ(term.cursorRow(), 2);
  EXPECT_EQ(term.cursorColumn(), 7);
}

TEST(TerminalScreenTest, TracksCursorPropertiesAndBells) {
  TerminalScreen term;
  term.Feed("\x1b[?25l\x1b[3 q\a\a");
  EXPECT_FALSE(term.cursorVisible());
  EXPECT_EQ(term.cursorShape(), CursorShape::kUnderline);
  EXPECT_TRUE(term.cursorBlinking());
  EXPECT_EQ(term.bells(), 2);
}

TEST(TerminalScreenTest, ComparesWithThePcScreenModel) {
  Screen model;
  model.ClearTextArea();
  model.At(1, 1) = Cell{0x01, 4 + kBlinkFlag};  // blinking red smiling face
  model.At(1, 2) = Cell{' ', 9};                // a blank: any foreground
  TerminalScreen term;
  std::string blanks;
  // Paints each text row with real blanks on black, since cells never written would have the
  // default background instead of colour 0.
  for (int r = 1; r <= kTextRows; ++r) blanks += "\x1b[" + std::to_string(r) + "H" + std::string(80, ' ');
  term.Feed("\x1b[0;40;37m" + blanks + "\x1b[H\x1b[5;31m\xe2\x98\xba");
  EXPECT_EQ(CompareWithModel(term, model), "");
  term.Feed("\x1b[H\x1b[25;34m\xe2\x98\xba");  // blue, steady: PC colour 1, not 4+blink
  EXPECT_NE(CompareWithModel(term, model), "");
}

TEST(PtySessionTest, RunsAProgramInATerminalAndSeesWhatItWrites) {
  ScratchDir dir;
  // SGR 33 gives colour index 3, and pwd continues on the same row. The shell then blocks in read,
  // which is what the wait below detects.
  PtySession s({"/bin/sh", "-c", "printf '\\033[33mhere:'; pwd; read answer; echo \"got $answer\" > answer"},
               {.directory = dir.path()});
  ASSERT_TRUE(s.WaitForInputWait());
  EXPECT_EQ(s.screen().RowText(1), "here:" + dir.path());
  EXPECT_EQ(s.screen().At(1, 1).fg, 3);
  s.Send("yes\r");
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_EQ(s.exitCode(), 0);
  EXPECT_EQ(dir.Read("answer"), "got yes\n");
}

TEST(PtySessionTest, ReportsSignalsResizesAndTerminalModes) {
  PtySession s({"/bin/sh", "-c", "trap 'stty size; read x' WINCH; stty -echo; read x"},
               {.rows = 24, .columns = 80});
  // Only now are the trap and the echo setting surely in place; a resize sent earlier could go
  // unnoticed.
  ASSERT_TRUE(s.WaitForInputWait());
  EXPECT_NE(s.Stty().find(" -echo "), std::string::npos) << s.Stty();
  EXPECT_NE(s.Stty().find("rows 24; columns 80"), std::string::npos);
  s.Resize(20, 60);
  ASSERT_TRUE(s.WaitForText("20 60"));
  s.Signal(SIGTERM);
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_EQ(s.termSignal(), SIGTERM);
}

TEST(RunRedirectedTest, FeedsInputAndCollectsOutput) {
  ScratchDir dir;
  // tr ends only at the end of its input, so this also shows that the pipe is closed after the
  // given bytes.
  RedirectedRun run =
      RunRedirected({"/bin/sh", "-c", "tr a-z A-Z; test -t 0 || echo piped"}, dir.path(), "abc\n");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "ABC\npiped\n");
}

}  // namespace
