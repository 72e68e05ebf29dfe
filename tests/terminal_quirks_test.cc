// What real terminals showed that an emulator alone did not: rxvt shows
// blink as a bright background, so a blank must never go out blinking;
// Alt+letter comes as ESC and the letter (and xterm sends it as ESC only
// when asked to); some terminals refill row 25 from their scrollback after
// a resize; a black-on-white terminal's cursor vanishes on the black
// screen unless the program gives it a colour.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <string_view>

#include "tests/support/config_on_terminal.h"
#include "tests/support/expected_poster.h"
#include "tests/support/pty_session.h"
#include "tests/support/records.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/terminal_bytes.h"
#include "tests/support/terminal_modes.h"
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
  PtySession s({KAVROCFG_BINARY}, {.directory = dir.path(), .shownBefore = "\x1b[25;1Hold line\x1b[H"});
  ASSERT_TRUE(s.WaitForInputWait());
  EXPECT_EQ(StaleInRow25(s.screen()), "") << "cleared at the first screen";
  // Written there afterwards (a terminal that refills it, another program):
  // the program leaves it until its screen is lost.
  s.ShownByAnother("\x1b[25;1Hrow 25 stays");
  s.Send("typed");
  ASSERT_TRUE(s.WaitForText("? typed"));
  s.Send(std::string(5, '\x7f'));
  ASSERT_TRUE(s.WaitUntil([](const TerminalScreen& t) { return t.RowText(18) == "?"; }));
  EXPECT_EQ(s.screen().RowText(25), "row 25 stays");
  auto row25Black = [](const TerminalScreen& t) { return StaleInRow25(t).empty(); };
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

// xterm's Meta mode where the terminal takes it; the Linux console would
// show the text of this sequence, and of the questions for the cursor.
TEST(TerminalQuirksTest, MetaKeyModeWhileTheProgramRunsButNotOnTheLinuxConsole) {
  for (const std::string term : {"xterm-256color", "rxvt-unicode-256color", "tmux-256color", "linux"}) {
    SCOPED_TRACE(term);
    ScratchDir dir;
    PrepareConfig(dir, {"Hello"});
    PtySession s({KAVROCFG_BINARY}, {.directory = dir.path(), .term = term});
    ASSERT_TRUE(s.WaitForInputWait());
    const std::size_t set = s.output().find("\x1b[?1036;1039h");
    s.Send("x\r");
    ASSERT_TRUE(s.WaitForExit());
    if (term == "linux") {
      EXPECT_EQ(s.output().find("\x1b]"), std::string::npos);
      EXPECT_EQ(s.output().find("\x1bP"), std::string::npos);
      EXPECT_EQ(s.output().find("1036"), std::string::npos);
    } else {
      ASSERT_NE(set, std::string::npos);
      EXPECT_NE(s.output().find("\x1b[?1036;1039r", set), std::string::npos);
    }
  }
}

// A steady block cursor of the user's colour, in a terminal that tells
// both (as xterm does): the program's light grey cursor and its shapes
// while it runs, and the user's cursor exactly as it was after every way
// out. No answer was ever taken for a key, none is left for the shell.
TEST(TerminalQuirksTest, CursorGivenBackAsTheTerminalToldItOnEveryWayOut) {
  const std::string userCursor = "\x1b[2 q\x1b]12;rgb:1234/5678/9abc\a";
  struct Case {
    const char* name;
    std::string_view then;  // typed at message A's prompt after "Hel"
    int signal;
  };
  const Case cases[] = {
      {"a normal end", "\r", 0},
      {"Ctrl+C", pty_keys::kCtrlC, 0},
      {"termination", "", SIGTERM},
      {"a crash", "", SIGSEGV},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    PrepareConfig(dir, {"Old"});
    PtySession s(NotingModes(dir, {KAVROCFG_BINARY}), {.directory = dir.path(), .shownBefore = userCursor});
    ASSERT_TRUE(s.cursorBefore() == (CursorLook{CursorShape::kBlock, false, "rgb:1234/5678/9abc"}));
    ASSERT_TRUE(OpenMessageA(s));
    ASSERT_TRUE(s.WaitForInputWait());
    EXPECT_EQ(s.screen().cursor(), (CursorLook{CursorShape::kUnderline, true, "rgb:aa/aa/aa"}));
    s.Send("Hel");
    s.Send(pty_keys::kInsert);
    ASSERT_TRUE(s.WaitUntil([](const TerminalScreen& t) { return t.cursorShape() == CursorShape::kBlock; }));
    s.Send(c.then);
    if (c.signal) {
      ASSERT_TRUE(s.WaitForInputWait());
      s.Signal(c.signal);
    } else if (c.then == "\r") {
      ASSERT_TRUE(s.WaitForText("A) Hel"));
      s.Send("x\r");
    }
    ASSERT_TRUE(s.WaitForExit());
    EXPECT_EQ(FirstText(dir, "KAVRO.DAT"), c.then == "\r" ? "Hel" : "Old");  // no answer among the keys
    EXPECT_EQ(s.screen().cursor(), s.cursorBefore());
    EXPECT_EQ(s.output().find("\x1b[0 q"), std::string::npos);
    EXPECT_EQ(s.InputLeft(), 0);  // no answer left for the shell
    ExpectModesRestored(s, dir);
  }

  // The failure report, before the first screen and at the menu, ended
  // by a key.
  ScratchDir dir;
  dir.Write("Kavro2.Dat", TextRecords({"done"}, Layout::kPadded));
  std::string bad = TextRecords({"x"}, Layout::kPadded);
  bad[0] = static_cast<char>(200);  // longer than a record can hold
  dir.Write("KAVRO.DAT", bad);
  PtySession s(NotingModes(dir, {KAVROCFG_BINARY}), {.directory = dir.path(), .shownBefore = userCursor});
  ASSERT_TRUE(s.WaitForText("Hit any key to return to system"));
  ASSERT_TRUE(s.WaitForInputWait());
  EXPECT_EQ(s.screen().cursor(), s.cursorBefore());
  s.Send("q");
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_EQ(s.screen().cursor(), s.cursorBefore());
  ExpectModesRestored(s, dir);
}

// Whether the bytes hold a DECSCUSR (CSI, digits, space, q).
bool SetsCursorStyle(std::string_view bytes) {
  for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos; at = bytes.find("\x1b[", at + 1)) {
    std::size_t end = at + 2;
    while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') ++end;
    if (bytes.substr(end, 2) == " q") return true;
  }
  return false;
}

// A terminal that does not tell its cursor's style or colour (rxvt tells
// neither, a terminal may answer nothing at all) gets no sequence that
// changes either for good, and the program starts all the same, after a
// bounded wait. The poster, which shows no cursor, asks nothing.
TEST(TerminalQuirksTest, NoCursorStyleOrColourWhereTheTerminalDoesNotTellItsOwn) {
  for (const Answering answering : {Answering::kAttributesOnly, Answering::kNothing}) {
    SCOPED_TRACE(answering == Answering::kNothing ? "no answer" : "device attributes only");
    ScratchDir dir;
    PrepareConfig(dir, {"Old"});
    PtySession s(NotingModes(dir, {KAVROCFG_BINARY}), {.directory = dir.path(), .answering = answering});
    ASSERT_TRUE(OpenMessageA(s));
    s.Send("Hel");
    s.Send(pty_keys::kHome);
    s.Send(pty_keys::kInsert);
    s.Send("p\r");
    ASSERT_TRUE(s.WaitForText("A) pHel"));
    s.Send("x\r");
    ASSERT_TRUE(s.WaitForExit());
    EXPECT_EQ(FirstText(dir, "KAVRO.DAT"), "pHel");
    EXPECT_FALSE(SetsCursorStyle(s.output())) << "a cursor style";
    EXPECT_EQ(s.output().find("\x1b]12;r"), std::string::npos) << "a cursor colour";
    EXPECT_EQ(s.output().find("\x1b]112"), std::string::npos);
    EXPECT_EQ(s.screen().cursor(), s.cursorBefore());
    ExpectModesRestored(s, dir);
  }

  ScratchDir dir;
  dir.Write("KAVRO.DAT", TextRecords({"News"}, Layout::kPadded));
  dir.Write("Kavro3.dat", ChanceRecord(1, Layout::kPadded));
  PtySession poster({KAVRO_BINARY}, {.directory = dir.path(), .answering = Answering::kNothing});
  ASSERT_TRUE(poster.WaitForExit());
  EXPECT_EQ(poster.exitCode(), 0);
  EXPECT_EQ(poster.output().find("\x1bP"), std::string::npos);
  EXPECT_EQ(poster.output().find("\x1b]"), std::string::npos);
  EXPECT_EQ(poster.output().find("\x1b[c"), std::string::npos);
  EXPECT_EQ(poster.output().find(" q"), std::string::npos);
}

}  // namespace
