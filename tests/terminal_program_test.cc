// Both programs on a real terminal: run in a pseudo-terminal and read back
// through a terminal emulator (libvterm, and tmux for one screen).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/console/program_exit.h"
#include "common/terminal/locale_charset.h"
#include "tests/support/config_on_terminal.h"
#include "tests/support/expected_poster.h"
#include "tests/support/expected_preview.h"
#include "tests/support/fake_console_io.h"
#include "tests/support/fake_time.h"
#include "tests/support/program_run.h"
#include "tests/support/pty_session.h"
#include "tests/support/records.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/screen_matchers.h"
#include "tests/support/skip.h"
#include "tests/support/system_calls.h"
#include "tests/support/terminal_modes.h"
#include "tests/support/terminal_screen.h"
#include "tests/support/tmux.h"

namespace {

using test_support::RedirectedRun;
using test_support::RunRedirected;
using test_support::ScratchDir;

using test_support::ChanceRecord;
using test_support::Layout;
using test_support::TextRecords;

// A stored escape sequence in message A, and every byte value in B to G.
std::vector<std::string> AllByteMessages() {
  std::vector<std::string> messages = {"\x1b[2J\x1b[Hcleared?"};
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  for (int k = 0; k < 6; ++k) messages.push_back(all.substr(static_cast<std::size_t>(k) * 43, 43));
  return messages;
}

TEST(TerminalProgramTest, MainMenuShowsEveryByteInItsColourAndObeysNoStoredSequence) {
  ScratchDir dir;
  PrepareConfig(dir, AllByteMessages());
  PtySession s({KAVROCFG_BINARY}, {.directory = dir.path(), .shownBefore = "\x1b[25;1Hrow 25 stays\x1b[H"});
  ASSERT_TRUE(s.WaitForInputWait());
  EXPECT_EQ(CompareWithModel(s.screen(), MenuModel(AllByteMessages())), "");
  EXPECT_EQ(s.screen().RowText(4), "A) ←[2J←[Hcleared?");
  EXPECT_EQ(StaleInRow25(s.screen()), "");  // the old line gone from the first screen
  EXPECT_EQ(s.screen().bells(), 1);         // the menu's four tones, played back to back: one bell
  // Waiting for the choice: an underline cursor after the "? ".
  EXPECT_TRUE(s.screen().cursorVisible());
  EXPECT_EQ(s.screen().cursorShape(), CursorShape::kUnderline);
  EXPECT_EQ(s.screen().cursorRow(), 18);
  EXPECT_EQ(s.screen().cursorColumn(), 3);
  EXPECT_EQ(s.output().find("\x1b[?1049"), std::string::npos);  // never the alternate screen
  EXPECT_NE(s.output().find("\x1b[?1l\x1b>"), std::string::npos);
  s.Send("x\r");
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_EQ(s.exitCode(), 0);
}

// tmux as the terminal: what it shows, with colours, equals the model;
// row 25, which showed the shell's old text (`seq 1 80` leaves "80"
// there), is blank on black.
TEST(TerminalProgramTest, MainMenuInTmux) {
  ScratchDir dir;
  PrepareConfig(dir, {"Hello", "", "\x1b[2Jnot obeyed", "caf\x82"});
  if (std::system("command -v tmux >/dev/null") != 0) SKIP_CASE("tmux is not installed");
  Tmux tmux;
  tmux.Run("new-session -d -x 80 -y 25 -c " + dir.path() +
           " 'seq 1 80; env LC_ALL=C.UTF-8 TERM=tmux-256color " + KAVROCFG_BINARY + "; sleep 60'");
  ASSERT_TRUE(tmux.WaitForMenu());
  const auto shown = tmux.Shown(25, 80);
  const std::string cursor = tmux.Run("display-message -p -t 0 '#{cursor_y} #{cursor_x} #{cursor_flag}'");
  EXPECT_EQ(CompareWithModel(*shown, MenuModel({"Hello", "", "\x1b[2Jnot obeyed", "caf\x82"})), "")
      << shown->Text();
  EXPECT_EQ(StaleInRow25(*shown), "") << shown->Text();
  EXPECT_EQ(cursor, "17 2 1\n");
}

// What a 120x40 window shows after `seq 1 60`: "22" to "60", the cursor on
// the last row.
std::string SeqOneToSixty() {
  std::string lines;
  for (int i = 1; i <= 60; ++i) lines += std::to_string(i) + "\r\n";
  return lines;
}

// What an 80x25 window shows after `seq 1 80`: "57" to "80", the cursor
// on row 25 below them, as the shell leaves it for the program.
std::string SeqOneToEighty() {
  std::string lines;
  for (int i = 1; i <= 80; ++i) lines += std::to_string(i) + "\r\n";
  return lines;
}

// Row 25, which the model leaves to the machine, is spaces on black from
// each program's first screen on, whether the terminal erases in the
// colour in use or not (an xterm, screen), and on a terminal whose own
// background is light; no old line of the shell's stands below the screen.
TEST(TerminalProgramTest, Row25IsSpacesOnBlackFromTheFirstScreenInAWindowWithOldText) {
  const std::string lightBackground = "\x1b[30;47m\x1b[2J\x1b[H";
  for (const char* term : {"xterm-256color", "screen"}) {
    for (const char* program : {KAVROCFG_BINARY, KAVRO_BINARY}) {
      SCOPED_TRACE(std::string(term) + " " + program);
      ScratchDir dir;
      PrepareConfig(dir, {"Hello"});
      PtySession s(
          {program},
          {.directory = dir.path(), .term = term, .shownBefore = lightBackground + SeqOneToEighty()});
      ASSERT_EQ(s.screen().RowText(24), "80");
      if (std::string(program) == KAVROCFG_BINARY) {
        ASSERT_TRUE(s.WaitForInputWait());
        EXPECT_EQ(CompareWithModel(s.screen(), MenuModel({"Hello"})), "");
        EXPECT_EQ(StaleInRow25(s.screen()), "");
        s.Send("x\r");
      }
      ASSERT_TRUE(s.WaitForExit());
      EXPECT_EQ(StaleInRow25(s.screen()), "") << "at the end";
    }
  }
}

// A window larger than 80x25 is the program's: nothing the shell left there
// shows beside or under the menu, after a resize, or after Ctrl+L (here
// after another program wrote there); the screen stays top left, and at the
// end the prompt comes below it with nothing stale between.
TEST(TerminalProgramTest, LargerWindowIsClearedBeyondTheScreen) {
  ScratchDir dir;
  PrepareConfig(dir, {"Hello"});
  PtySession s({KAVROCFG_BINARY},
               {.directory = dir.path(), .rows = 40, .columns = 120, .shownBefore = SeqOneToSixty()});
  ASSERT_EQ(s.screen().RowText(26), "47");
  ASSERT_TRUE(s.WaitForInputWait());
  EXPECT_EQ(CompareWithModel(s.screen(), MenuModel({"Hello"})), "");
  EXPECT_EQ(StaleBeyondTheScreen(s.screen()), "");
  EXPECT_EQ(StaleInRow25(s.screen()), "");  // blank on black from the first screen, as beside it

  // Each resize waited out: the program has painted anew and waits again.
  auto resize = [&](int rows, int columns) {
    const std::size_t before = s.output().size();
    s.Resize(rows, columns);
    // A paint after the terminal's content became unknown ends by showing
    // the cursor again, whatever its length (blanks may go out erased).
    return s.WaitUntil([&](const TerminalScreen&) {
      return s.output().find("\x1b[?25h", before) != std::string::npos;
    }) && s.WaitForInputWait();
  };
  ASSERT_TRUE(resize(30, 100));
  EXPECT_EQ(StaleBeyondTheScreen(s.screen()), "");
  ASSERT_TRUE(resize(40, 120));  // the rows and columns that come back are the emulator's own blanks
  EXPECT_EQ(StaleBeyondTheScreen(s.screen()), "");
  EXPECT_EQ(CompareWithModel(s.screen(), MenuModel({"Hello"})), "");

  s.ShownByAnother("\x1b[2;90HMessage from root\x1b[33;5Hwall");
  ASSERT_FALSE(StaleBeyondTheScreen(s.screen()).empty());
  s.Send("\x0c");  // Ctrl+L
  ASSERT_TRUE(s.WaitUntil([](const TerminalScreen& t) {
    return StaleBeyondTheScreen(t).empty() && CompareWithModel(t, MenuModel({"Hello"})).empty();
  })) << StaleBeyondTheScreen(s.screen());
  EXPECT_EQ(s.screen().cursorRow(), 18);
  EXPECT_EQ(s.screen().cursorColumn(), 3);

  s.Send("x\r");
  ASSERT_TRUE(s.WaitForExit());
  int last = 24;
  while (last > 1 && s.screen().RowText(last).empty()) --last;
  EXPECT_EQ(s.screen().cursorRow(), last + 1);
  EXPECT_EQ(s.screen().cursorColumn(), 1);
  for (int r = last + 1; r <= 40; ++r) EXPECT_EQ(s.screen().RowText(r), "") << "row " << r;
}

// The same in tmux, which keeps its own copy of the window: nothing of the
// shell's lines beside or under the menu, after a resize and after Ctrl+L.
TEST(TerminalProgramTest, LargerWindowIsClearedBeyondTheScreenInTmux) {
  ScratchDir dir;
  PrepareConfig(dir, {"Hello"});
  if (std::system("command -v tmux >/dev/null") != 0) SKIP_CASE("tmux is not installed");
  Tmux tmux;
  tmux.Run("new-session -d -x 120 -y 40 -c " + dir.path() +
           " 'seq 1 60; env LC_ALL=C.UTF-8 TERM=tmux-256color " + KAVROCFG_BINARY + "; sleep 60'");
  ASSERT_TRUE(tmux.WaitForMenu());
  auto clean = [](const TerminalScreen& shown) {
    return CompareWithModel(shown, MenuModel({"Hello"})).empty() && StaleBeyondTheScreen(shown).empty();
  };
  auto expectClean = [&](const char* when) {
    tmux.WaitUntilShown(40, 120, clean);
    const auto shown = tmux.Shown(40, 120);
    EXPECT_EQ(CompareWithModel(*shown, MenuModel({"Hello"})), "") << when << "\n" << shown->Text();
    EXPECT_EQ(StaleBeyondTheScreen(*shown), "") << when << "\n" << shown->Text();
    EXPECT_EQ(StaleInRow25(*shown), "") << when << "\n" << shown->Text();
  };
  expectClean("at the start");
  tmux.Run("resize-window -t 0 -x 100 -y 30");
  // Painted for the smaller size (no more than fits) before it grows again.
  tmux.WaitUntilShown(30, 100, [](const TerminalScreen& shown) {
    return CompareWithModel(shown, MenuModel({"Hello"})).empty();
  });
  tmux.Run("resize-window -t 0 -x 120 -y 40");
  expectClean("after a resize");
  tmux.ShownByAnother("\x1b[2;90HMessage from root\x1b[33;5Hwall");
  ASSERT_TRUE(tmux.WaitUntilShown(
      40, 120, [](const TerminalScreen& shown) { return !StaleBeyondTheScreen(shown).empty(); }));
  tmux.Run("send-keys -t 0 C-l");
  expectClean("after Ctrl+L");
}

TEST(TerminalProgramTest, ExitScreenStaysAndThePromptComesBelowIt) {
  ScratchDir dir;
  PrepareConfig(dir, {"Hello"});
  PtySession s(NotingModes(dir, {KAVROCFG_BINARY}), {.directory = dir.path()});
  ASSERT_TRUE(s.WaitForInputWait());
  s.Send("x\r");
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_EQ(s.exitCode(), 0);
  EXPECT_EQ(s.screen().RowText(1), "Thanks for using this fine product!");
  EXPECT_EQ(s.screen().At(1, 1).fg, AnsiIndexOfPcColor(10));
  int last = 24;
  while (last > 1 && s.screen().RowText(last).empty()) --last;
  EXPECT_EQ(s.screen().cursorRow(), last + 1);
  EXPECT_EQ(s.screen().cursorColumn(), 1);
  ExpectModesRestored(s, dir);
}

TEST(TerminalProgramTest, TerminalModesComeBackOnEveryWayOut) {
  struct Case {
    const char* name;
    std::string_view then;  // typed after "Hel" at the message prompt
    int signal;             // then sent, when not 0
    int exitCode;
    int termSignal;
    bool breakShown;
  };
  const Case cases[] = {
      {"Ctrl+C while typing", pty_keys::kCtrlC, 0, 0, 0, true},
      {"hang-up while typing", "", SIGHUP, 0, 0, false},
      {"termination while typing", "", SIGTERM, 0, 0, false},
      {"quit while typing", "", SIGQUIT, 0, 0, false},
      {"a crash", "", SIGSEGV, -1, SIGSEGV, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    PrepareConfig(dir, {"Old"});
    PtySession s(NotingModes(dir, {KAVROCFG_BINARY}), {.directory = dir.path()});
    ASSERT_TRUE(OpenMessageA(s));
    ASSERT_TRUE(s.WaitForInputWait());
    s.Send("Hel");
    ASSERT_TRUE(s.WaitForText("Hel"));
    const int typedRow = s.screen().cursorRow();
    s.Send(c.then);
    if (c.signal) {
      ASSERT_TRUE(s.WaitForInputWait());
      s.Signal(c.signal);
    }
    ASSERT_TRUE(s.WaitForExit());
    EXPECT_EQ(s.exitCode(), c.exitCode);
    EXPECT_EQ(s.termSignal(), c.termSignal);
    EXPECT_EQ(s.screen().Contains("Hel*Break*"), c.breakShown);
    EXPECT_EQ(FirstText(dir, "KAVRO.DAT"), "Old");  // nothing written
    ExpectModesRestored(s, dir);
    // The shell's prompt comes on a row of its own, below the typed line
    // (under emulation, below qemu-user's own report of a crash there).
    const bool emulatorReport =
        test_support::kUnderEmulation && c.termSignal == SIGSEGV &&
        s.screen().RowText(typedRow + 1).starts_with(test_support::kEmulatorCrashReport);
    EXPECT_EQ(s.screen().cursorRow(), typedRow + 1 + (emulatorReport ? 1 : 0));
    EXPECT_EQ(s.screen().cursorColumn(), 1);
  }
}

// Whether the program sleeps in a write to its terminal, which is full.
bool BlockedWriting(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  return (file >> number) && number == test_support::kWriteCall;
}

// A terminal that stops reading (a stalled link) does not make the
// program deaf: a termination signal ends it, without the repaints that
// were still asked for.
TEST(TerminalProgramTest, TerminationWhileTheTerminalDoesNotRead) {
  ScratchDir dir;
  PrepareConfig(dir, {"Old"});
  PtySession s(NotingModes(dir, {KAVROCFG_BINARY}), {.directory = dir.path()});
  ASSERT_TRUE(s.WaitForInputWait());
  const std::size_t before = s.output().size();
  constexpr int kRepaints = 200;
  s.Send(std::string(kRepaints, '\x0c'));  // Ctrl+L: each paints all 1920 cells
  bool blocked = false;
  for (int i = 0; i < 500 && !blocked; ++i) {  // the test reads nothing meanwhile
    ::usleep(10'000);
    blocked = BlockedWriting(s.pid());
  }
  ASSERT_TRUE(blocked);
  s.Signal(SIGTERM);
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_EQ(s.exitCode(), 0);
  EXPECT_LT(s.output().size() - before, std::size_t{kRepaints / 2 * 1920});
  ExpectModesRestored(s, dir);
}

// Keys typed ahead do not outlast a termination signal: the program ends
// at the next key it would take, not after working through all of them
// (each menu drawing plays its tones, so twelve names take seconds).
TEST(TerminalProgramTest, TerminationIsNotDelayedByKeysTypedAhead) {
  ScratchDir dir;
  PrepareConfig(dir, {"Old"});
  PtySession s({KAVROCFG_BINARY}, {.directory = dir.path()});
  ASSERT_TRUE(s.WaitForInputWait());
  std::string typed;
  for (int i = 1; i <= 12; ++i) typed += "z\rName " + std::to_string(i) + "\r";
  s.Send(typed);
  bool stored = false;
  for (int i = 0; i < 500 && !stored; ++i) {
    s.Pump();
    stored = FirstText(dir, "Kavro4.dat") == "Name 1";
    if (!stored) ::usleep(5'000);
  }
  ASSERT_TRUE(stored);
  s.Signal(SIGTERM);
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_EQ(s.exitCode(), 0);
  const auto name = FirstText(dir, "Kavro4.dat");
  EXPECT_TRUE(name == "Name 1" || name == "Name 2") << *name;
}

TEST(TerminalProgramTest, TerminalThatGoesAwayEndsTheProgramWritingNothing) {
  ScratchDir dir;
  PrepareConfig(dir, {"Old"});
  PtySession s({KAVROCFG_BINARY}, {.directory = dir.path()});
  ASSERT_TRUE(OpenMessageA(s));
  s.Send("New text");
  ASSERT_TRUE(s.WaitForText("New text"));
  s.HangUp();
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_EQ(s.exitCode(), 0);
  EXPECT_EQ(FirstText(dir, "KAVRO.DAT"), "Old");
}

TEST(TerminalProgramTest, ResizeRepaintsWhatFitsAndAllWhenGrownAgain) {
  ScratchDir dir;
  const std::vector<std::string> messages = {"Hello", std::string(76, '#')};
  PrepareConfig(dir, messages);
  PtySession s({KAVROCFG_BINARY}, {.directory = dir.path()});
  ASSERT_TRUE(s.WaitForInputWait());
  s.Send("w");  // typed, not yet taken
  const Screen model = [&] {
    Painter m{MenuModel(messages)};
    m.Put(18, 3, "w", 14);
    return m.screen;
  }();
  ASSERT_TRUE(s.WaitUntil([&](const TerminalScreen& t) { return CompareWithModel(t, model).empty(); }));
  // The emulator, as many terminals do, pushes the top rows out of sight
  // when the window gets shorter than the cursor's row; the program paints
  // the screen's top again.
  s.Resize(15, 50);
  ASSERT_TRUE(s.WaitUntil([&](const TerminalScreen& t) { return CompareWithModel(t, model).empty(); }))
      << CompareWithModel(s.screen(), model);
  // The emulator lost what did not fit; only a repaint brings it back.
  s.Resize(25, 80);
  // The repaint ends with the cursor back behind the typed letter.
  EXPECT_TRUE(s.WaitUntil([&](const TerminalScreen& t) {
    return CompareWithModel(t, model).empty() && t.cursorRow() == 18 && t.cursorColumn() == 4;
  })) << CompareWithModel(s.screen(), model)
      << " cursor at " << s.screen().cursorRow() << "," << s.screen().cursorColumn();
  // Ctrl+L: the whole screen painted anew, blanks included.
  const std::size_t sent = s.output().size();
  s.Send("\x0c");
  ASSERT_TRUE(s.WaitUntil([&](const TerminalScreen&) {
    return PaintsTheWholeTextArea(std::string_view(s.output()).substr(sent));
  }));
  s.Send(pty_keys::kEnter);  // not a command: the menu again
  EXPECT_TRUE(
      s.WaitUntil([&](const TerminalScreen& t) { return CompareWithModel(t, MenuModel(messages)).empty(); }));
}

// Refused answers at the posting chance's prompt fill the screen and scroll
// it; the terminal scrolls its rows 1-24 only.
TEST(TerminalProgramTest, ScrolledScreenAfterRefusedAnswers) {
  constexpr int kRefusals = 9;
  // The model of the same screen, drawn on a console of the test's own.
  FakeConsole expected;
  for (int i = 0; i < kRefusals; ++i) expected.keys.Type("abc\n");
  expected.console.ClearScreen();
  expected.console.SetColor(14);
  expected.console.WriteLine("If the Number is 2, there is a 50% chance of the Program entering a");
  expected.console.WriteLine("message in the Daily news every time someone enters.  If the Number ");
  expected.console.WriteLine("is 10, then the probability of the program pasting on a message is 10%.");
  expected.console.WriteLine("Enter your Random Number!");
  EXPECT_THROW(expected.console.ReadNumber(""), ProgramExit);  // the scripted keys ran out
  const Screen& model = expected.display.presented;
  ASSERT_EQ(model.RowText(1).find("If the Number"), std::string::npos);  // it did scroll

  ScratchDir dir;
  PrepareConfig(dir, {"Old"});
  PtySession s({KAVROCFG_BINARY}, {.directory = dir.path(), .shownBefore = "\x1b[25;1Hold line\x1b[H"});
  ASSERT_TRUE(s.WaitForInputWait());
  EXPECT_EQ(StaleInRow25(s.screen()), "");
  s.ShownByAnother("\x1b[25;1Hrow 25 stays");  // after the first screen: the program writes there no more
  s.Send("q\r");
  ASSERT_TRUE(s.WaitForText("Enter your Random Number!"));
  const std::size_t before = s.output().size();
  for (int i = 0; i < kRefusals; ++i) s.Send("abc\r");
  const CursorState& cursor = expected.display.presentedCursor;
  ASSERT_TRUE(s.WaitUntil([&](const TerminalScreen& t) {
    return CompareWithModel(t, model).empty() && t.cursorRow() == cursor.row &&
           t.cursorColumn() == cursor.column;
  })) << CompareWithModel(s.screen(), model)
      << " cursor at " << s.screen().cursorRow() << "," << s.screen().cursorColumn();
  EXPECT_EQ(s.screen().RowText(25), "row 25 stays");
  EXPECT_NE(s.output().find("\x1b[1;24r", before), std::string::npos);  // scrolled, not repainted
  s.Send("5\r");
  ASSERT_TRUE(s.WaitForText("Currently  5"));
  s.Send("x\r");
  ASSERT_TRUE(s.WaitForExit());
}

TEST(TerminalProgramTest, TooSmallTerminalShowsWhatFits) {
  ScratchDir dir;
  const std::vector<std::string> messages = {"Hello", std::string(76, '#')};
  PrepareConfig(dir, messages);
  PtySession s({KAVROCFG_BINARY}, {.directory = dir.path(), .rows = 12, .columns = 40});
  ASSERT_TRUE(s.WaitForInputWait());
  EXPECT_EQ(CompareWithModel(s.screen(), MenuModel(messages)), "");
  s.Send("x\r");
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_EQ(s.exitCode(), 0);
}

TEST(TerminalProgramTest, MessageTypedWithEditingKeysIsStoredAsItsBytes) {
  ScratchDir dir;
  PrepareConfig(dir, {"Old"});
  PtySession s({KAVROCFG_BINARY}, {.directory = dir.path()});
  ASSERT_TRUE(OpenMessageA(s));
  s.Send("junk");
  ASSERT_TRUE(s.WaitForText("? junk"));
  s.Send(pty_keys::kEscape);  // alone: erases the line, once the pause tells it from a sequence
  ASSERT_TRUE(s.WaitUntil([](const TerminalScreen& t) { return t.RowText(3) == "?"; }));
  const int bellsBefore = s.screen().bells();
  s.Send("Hllo");
  s.Send(pty_keys::kHome);
  s.Send(pty_keys::kRight);
  s.Send(pty_keys::kInsert);
  ASSERT_TRUE(s.WaitUntil([](const TerminalScreen& t) { return t.cursorShape() == CursorShape::kBlock; }));
  s.Send("e");
  s.Send(pty_keys::kEnd);
  s.Send(" w\xc3\xa9rld xyz");  // é is a code page 437 character
  s.Send("\xe2\x82\xac");       // the euro sign is not: refused with a beep
  s.Send(pty_keys::kCtrlLeft);  // Ctrl+Left: to the start of xyz
  s.Send(pty_keys::kLeft);
  s.Send(pty_keys::kCtrlK);  // Ctrl+End's second binding: the rest goes
  s.Send("\x1b[99~");        // an unknown sequence, swallowed whole
  ASSERT_TRUE(s.WaitUntil([](const TerminalScreen& t) { return t.RowText(3) == "? Hello wérld"; }))
      << s.screen().RowText(3);
  ASSERT_TRUE(s.WaitForInputWait());
  EXPECT_EQ(s.screen().RowText(3), "? Hello wérld");
  EXPECT_EQ(s.screen().bells(), bellsBefore + 1);
  s.Send(pty_keys::kEnter);
  ASSERT_TRUE(s.WaitForText("A) Hello wérld"));
  EXPECT_EQ(FirstText(dir, "KAVRO.DAT"), "Hello w\x82rld");
  s.Send("x\r");
  ASSERT_TRUE(s.WaitForExit());
}

// st in the keypad's normal mode sends Insert, Delete and Ctrl+End as the
// editing functions it would obey itself: each has its effect.
TEST(TerminalProgramTest, StsEditingKeysHaveTheirEffect) {
  ScratchDir dir;
  PrepareConfig(dir, {"Old"});
  PtySession s({KAVROCFG_BINARY}, {.directory = dir.path(), .term = "st-256color"});
  ASSERT_TRUE(OpenMessageA(s));
  s.Send("bcdefgh");
  s.Send(pty_keys::kHome);
  s.Send("\x1b[4h");  // Insert: a block cursor, and the next letter goes in
  ASSERT_TRUE(s.WaitUntil([](const TerminalScreen& t) { return t.cursorShape() == CursorShape::kBlock; }));
  s.Send("a");
  s.Send(pty_keys::kRight);
  s.Send("\x1b[P");  // Delete: the c goes
  s.Send(pty_keys::kRight);
  s.Send(pty_keys::kRight);
  s.Send("\x1b[J");  // Ctrl+End: f, g and h go
  ASSERT_TRUE(s.WaitUntil([](const TerminalScreen& t) { return t.RowText(3) == "? abde"; }))
      << s.screen().RowText(3);
  const int bells = s.screen().bells();
  s.Send(pty_keys::kEnter);
  ASSERT_TRUE(s.WaitForText("A) abde"));
  EXPECT_EQ(FirstText(dir, "KAVRO.DAT"), "abde");
  EXPECT_EQ(s.screen().bells(), bells + 1);  // the menu's tones; no key was refused
  s.Send("x\r");
  ASSERT_TRUE(s.WaitForExit());
}

TEST(TerminalProgramTest, FirstStartWalksTheGuideToTheMenu) {
  ScratchDir dir;
  PtySession s({KAVROCFG_BINARY}, {.directory = dir.path()});
  ASSERT_TRUE(s.WaitForInputWait());
  EXPECT_TRUE(s.screen().Contains("directory? (Y/N)?"));
  // Each answer shows the next page; the test waits for it to change
  // before it answers again.
  auto answer = [&](std::string_view keys) {
    const std::string before = s.screen().Text();
    s.Send(keys);
    return s.WaitUntil([&](const TerminalScreen& t) { return t.Text() != before; }) && s.WaitForInputWait();
  };
  ASSERT_TRUE(answer("y\r"));
  int pages = 0;
  for (; pages < 20 && !s.screen().Contains("Z) Enter your Name."); ++pages) {
    ASSERT_TRUE(s.screen().Contains("Press Return")) << s.screen().Text();
    ASSERT_TRUE(answer(pty_keys::kEnter));
  }
  EXPECT_EQ(pages, 9);
  EXPECT_EQ(CompareWithModel(s.screen(), MenuModel({})), "");
  const std::optional<std::string> marker = FirstText(dir, "Kavro2.Dat");
  ASSERT_TRUE(marker.has_value());
  EXPECT_EQ(*marker, "JUICY!!");
  s.Send("x\r");
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_EQ(s.exitCode(), 0);
}

TEST(TerminalProgramTest, PipedAnswersWithTheScreenOnTheTerminal) {
  ScratchDir dir;
  PrepareConfig(dir, {"Old"});
  PtySession s(NotingModes(dir, {KAVROCFG_BINARY}), {.directory = dir.path(), .input = "a\nHello\nx\n"});
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_EQ(s.exitCode(), 0);
  EXPECT_EQ(FirstText(dir, "KAVRO.DAT"), "Hello");
  EXPECT_EQ(s.screen().RowText(1), "Thanks for using this fine product!");
  ExpectModesRestored(s, dir);

  // The input ends at a prompt: the program ends there, writing nothing.
  ScratchDir short_;
  PrepareConfig(short_, {"Old"});
  PtySession cut({KAVROCFG_BINARY}, {.directory = short_.path(), .input = "a\n"});
  ASSERT_TRUE(cut.WaitForExit());
  EXPECT_EQ(cut.exitCode(), 0);
  EXPECT_EQ(FirstText(short_, "KAVRO.DAT"), "Old");
  EXPECT_FALSE(cut.screen().Contains("*Break*"));
}

// A refused piped answer with the screen on the terminal: its line goes to
// the terminal once the program has given the terminal's modes back, so
// that the terminal starts it and ends it on lines of their own (with the
// program's raw modes its line feed would move down without going back to
// the left, and the shell's prompt would start in mid-row).
TEST(TerminalProgramTest, ARefusedPipedAnswerIsToldOnLinesOfItsOwnAfterTheModesAreBack) {
  ScratchDir dir;
  PrepareConfig(dir, {"Old"});
  PtySession s(NotingModes(dir, {KAVROCFG_BINARY}),
               {.directory = dir.path(), .input = "a\nGold, gems and glory\nx\n"});
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_EQ(s.exitCode(), 1);
  EXPECT_EQ(FirstText(dir, "KAVRO.DAT"), "Old");
  const std::string message =
      "KAVROCFG: input line 2: Redo from start (a text that holds a comma must be typed inside double "
      "quotes)";
  EXPECT_NE(s.output().find(message + "\r\n"), std::string::npos)
      << "the terminal's own line end: " << s.output();
  int row = 1;
  while (row <= s.screen().rows() && !s.screen().RowText(row).starts_with("KAVROCFG: input line 2:")) ++row;
  ASSERT_LE(row, s.screen().rows()) << s.screen().Text();
  EXPECT_EQ(s.screen().RowText(row) + s.screen().RowText(row + 1), message);
  EXPECT_EQ(s.screen().cursorRow(), row + 2);
  EXPECT_EQ(s.screen().cursorColumn(), 1);
  ExpectModesRestored(s, dir);
}

// Answers from a pipe that has not ended yet (`sleep 15 | KAVROCFG`): the
// program waits for them, and Ctrl+C on its terminal or a signal ends it
// all the same.
TEST(TerminalProgramTest, WaitForPipedAnswersEndsOnCtrlCOrASignal) {
  struct Case {
    const char* name;
    int signal;  // else Ctrl+C is typed
  };
  for (const Case& c : {Case{"Ctrl+C", 0}, Case{"termination", SIGTERM}, Case{"hang-up", SIGHUP}}) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    PrepareConfig(dir, {"Old"});
    PtySession s(NotingModes(dir, {KAVROCFG_BINARY}),
                 {.directory = dir.path(), .input = "a\nHel", .keepInputOpen = true});
    ASSERT_TRUE(s.WaitForText("Enter new Message now!"));
    ASSERT_TRUE(s.WaitForInputWait());
    if (c.signal) {
      s.Signal(c.signal);
    } else {
      s.Send(pty_keys::kCtrlC);
    }
    ASSERT_TRUE(s.WaitForExit(5s));
    EXPECT_EQ(s.exitCode(), 0);
    EXPECT_EQ(FirstText(dir, "KAVRO.DAT"), "Old");
    ExpectModesRestored(s, dir);
  }
}

// Started with & from a shell with job control: the program must not set
// the terminal's modes (that would stop it with SIGTTOU), yet shows its
// screen and ends.
TEST(TerminalProgramTest, RunsToTheEndInTheBackground) {
  ScratchDir dir;
  PrepareConfig(dir, {"Old"});
  dir.Write("Kavro3.dat", ChanceRecord(2, Layout::kPadded));
  PtySession poster(NotingModes(dir, {KAVRO_BINARY}), {.directory = dir.path(), .background = true});
  ASSERT_TRUE(poster.WaitForExit());
  EXPECT_EQ(poster.exitCode(), 0);
  const std::vector<std::string> lines = poster_test::PosterLines("", false);
  EXPECT_EQ(poster.screen().RowText(1), lines[0]);
  EXPECT_TRUE(poster.screen().RowText(4).starts_with(lines[3]));
  ExpectModesRestored(poster, dir);

  PtySession config(NotingModes(dir, {KAVROCFG_BINARY}),
                    {.directory = dir.path(), .input = "a\nNew\nx\n", .background = true});
  ASSERT_TRUE(config.WaitForExit());
  EXPECT_EQ(config.exitCode(), 0);
  EXPECT_EQ(FirstText(dir, "KAVRO.DAT"), "New");
  EXPECT_EQ(config.screen().RowText(1), "Thanks for using this fine product!");
  ExpectModesRestored(config, dir);
}

TEST(TerminalProgramTest, RedirectedOutputIsPlainLines) {
  ScratchDir dir;
  PrepareConfig(dir, {"Old"});
  const RedirectedRun config = RunRedirected({KAVROCFG_BINARY}, dir.path(), "a\nHello\nx\n");
  ASSERT_TRUE(config.finished);
  EXPECT_EQ(config.exitCode, 0);
  EXPECT_EQ(FirstText(dir, "KAVRO.DAT"), "Hello");
  EXPECT_NE(config.output.find("\nThanks for using this fine product!\n"), std::string::npos);
  EXPECT_EQ(config.output.find('\x1b'), std::string::npos);
  EXPECT_EQ(config.output.find('\a'), std::string::npos);

  const RedirectedRun poster = RunRedirected({KAVRO_BINARY}, dir.path(), "");
  ASSERT_TRUE(poster.finished);
  EXPECT_EQ(poster.exitCode, 0);
  EXPECT_NE(poster.output.find("The Random Number was: "), std::string::npos);
  EXPECT_EQ(poster.output.find('\x1b'), std::string::npos);

  const RedirectedRun cut = RunRedirected({KAVROCFG_BINARY}, dir.path(), "a\n");
  ASSERT_TRUE(cut.finished);
  EXPECT_EQ(cut.exitCode, 0);
  EXPECT_EQ(FirstText(dir, "KAVRO.DAT"), "Hello");

  // Stored bytes go out as their glyphs, an escape sequence included.
  PrepareConfig(dir, {"\x1b[2J caf\x82"});
  const RedirectedRun glyphs =
      RunRedirected({KAVROCFG_BINARY}, dir.path(), "x\n", 10'000ms, {"LC_ALL=C.UTF-8"});
  ASSERT_TRUE(glyphs.finished);
  EXPECT_NE(glyphs.output.find("←[2J café\n"), std::string::npos) << glyphs.output;
  EXPECT_EQ(glyphs.output.find('\x1b'), std::string::npos);
}

// Answers piped in a UTF-8 locale: a character code page 437 has is its
// byte (one it lacks ends the run: ScriptedUseTest), and bytes that are
// not UTF-8 (a script written in code page 437) are taken as they are.
TEST(TerminalProgramTest, PipedAnswersInUtf8AreTakenAsCodePage437) {
  struct Case {
    const char* locale;
    std::string typed, stored;
  };
  const Case cases[] = {
      {"C.UTF-8", "Caf\xc3\xa9 5 \xe2\x95\x94", "Caf\x82 5 \xc9"},
      {"C.UTF-8", "caf\x82 \xff \xc3( \xe0\x80\x80 \xc3", "caf\x82 \xff \xc3( \xe0\x80\x80 \xc3"},
      // ASCII (cron's locale): UTF-8 as under a UTF-8 locale, other bytes as they are.
      {"C", "Caf\xc3\xa9 5 \x82\xff", "Caf\x82 5 \x82\xff"},
      {"POSIX", "na\xc3\xafve", "na\x8bve"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale + (" " + c.typed));
    ScratchDir dir;
    PrepareConfig(dir, {"Old"});
    const RedirectedRun run = RunRedirected({KAVROCFG_BINARY}, dir.path(), "a\n" + c.typed + "\nx\n",
                                            10'000ms, {std::string("LC_ALL=") + c.locale});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(FirstText(dir, "KAVRO.DAT"), c.stored);
  }
}

// Output into out.txt, the keyboard in the terminal's line mode: from the
// menu to the prompt of message A.
testing::AssertionResult OpenMessageAWithOutputInFile(PtySession& s, const ScratchDir& dir) {
  if (!s.WaitForInputWait()) return testing::AssertionFailure() << "no menu";
  s.Send("a\r");
  if (!s.WaitUntil([&](const TerminalScreen&) {
        return dir.Read("out.txt").value_or("").find("Enter new Message now!") != std::string::npos;
      })) {
    return testing::AssertionFailure() << "no message prompt in out.txt";
  }
  if (!s.WaitForInputWait()) return testing::AssertionFailure() << "no wait for the message";
  return testing::AssertionSuccess();
}

// Output into a file, answers typed at the terminal in its own line mode:
// Ctrl+C is still the Break key.
TEST(TerminalProgramTest, CtrlCWithOutputRedirectedIsABreak) {
  ScratchDir dir;
  PrepareConfig(dir, {"Old"});
  PtySession s({"/bin/sh", "-c", "exec \"$0\" > out.txt", KAVROCFG_BINARY}, {.directory = dir.path()});
  ASSERT_TRUE(OpenMessageAWithOutputInFile(s, dir));
  s.Send("Hel");
  s.Send(pty_keys::kCtrlC);
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_EQ(s.exitCode(), 0);
  EXPECT_NE(dir.Read("out.txt").value_or("").find("*Break*\n"), std::string::npos);
  EXPECT_EQ(dir.Read("out.txt").value_or("").find('\x1b'), std::string::npos);
  EXPECT_EQ(FirstText(dir, "KAVRO.DAT"), "Old");
}

// Output into a file, answers typed at the terminal in its own line mode:
// the terminal edits the line, and what other keys send (a cursor key's
// sequence) is swallowed, not stored.
TEST(TerminalProgramTest, LineModeAnswerKeepsOnlyTheCharacters) {
  ScratchDir dir;
  PrepareConfig(dir, {"Old"});
  PtySession s({"/bin/sh", "-c", "exec \"$0\" > out.txt", KAVROCFG_BINARY}, {.directory = dir.path()});
  ASSERT_TRUE(OpenMessageAWithOutputInFile(s, dir));
  s.Send("ab");
  s.Send(pty_keys::kLeft);
  s.Send("c");
  s.Send(pty_keys::kDelete);
  s.Send(pty_keys::kEscape);
  s.Send("\xc3\xa9\r");  // é, a code page 437 character
  ASSERT_TRUE(s.WaitUntil([&](const TerminalScreen&) { return FirstText(dir, "KAVRO.DAT") != "Old"; }));
  EXPECT_EQ(FirstText(dir, "KAVRO.DAT"), "abc\x82");
  s.Send("x\r");
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_EQ(s.exitCode(), 0);
}

TEST(TerminalProgramTest, FailureOnTheTerminalWaitsForOneKey) {
  ScratchDir dir;
  dir.Write("Kavro2.Dat", TextRecords({"done"}, Layout::kPadded));
  std::string bad = TextRecords({"x"}, Layout::kPadded);
  bad[0] = static_cast<char>(200);  // longer than a record can hold
  dir.Write("KAVRO.DAT", bad);
  PtySession s(NotingModes(dir, {KAVROCFG_BINARY}), {.directory = dir.path()});
  ASSERT_TRUE(s.WaitForText("Hit any key to return to system"));
  ASSERT_TRUE(s.WaitForInputWait());
  EXPECT_TRUE(s.screen().Contains("Bad record length in module KAVROCFG at address "));
  EXPECT_FALSE(s.exited());
  s.Send("q");
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_EQ(s.exitCode(), 1);
  ExpectModesRestored(s, dir);

  // With the answers piped in there is no one to hit a key.
  PtySession piped({KAVROCFG_BINARY}, {.directory = dir.path(), .input = ""});
  ASSERT_TRUE(piped.WaitForExit());
  EXPECT_EQ(piped.exitCode(), 1);
  EXPECT_TRUE(piped.screen().Contains("Bad record length in module KAVROCFG"));
  EXPECT_FALSE(piped.screen().Contains("Hit any key"));
}

// A failure before the first screen: the shell's lines stay, the report
// comes below them, and the file and why on the row under it.
TEST(TerminalProgramTest, FailureBeforeTheFirstScreenReportsUnderTheShellsLines) {
  ScratchDir dir;
  ASSERT_EQ(::mkdir(dir.PathOf("Kavro3.dat").c_str(), 0700), 0);  // cannot be opened as a file
  PtySession s({KAVRO_BINARY}, {.directory = dir.path(), .shownBefore = "C:\\LORD>KAVRO\r\n"});
  ASSERT_TRUE(s.WaitForText("Hit any key to return to system"));
  ASSERT_TRUE(s.WaitForKeyWait());
  EXPECT_EQ(s.screen().RowText(1), "C:\\LORD>KAVRO");
  EXPECT_EQ(s.screen().RowText(2), "");
  EXPECT_TRUE(s.screen().RowText(3).starts_with("Path/File access error in module KAVRO    at address "))
      << s.screen().Text();
  EXPECT_EQ(s.screen().RowText(4), "Kavro3.dat: " + std::string(std::strerror(EISDIR)));
  EXPECT_EQ(s.screen().RowText(6), "Hit any key to return to system");
  s.Send(pty_keys::kDown);  // a whole sequence is one key
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_EQ(s.exitCode(), 1);
  EXPECT_EQ(s.screen().cursorRow(), 7);
}

TEST(TerminalProgramTest, LinuxConsoleTonesRiseAndItsBellComesBack) {
  ScratchDir dir;
  PrepareConfig(dir, {"Hello"});
  PtySession s({KAVROCFG_BINARY}, {.directory = dir.path(), .term = "linux"});
  ASSERT_TRUE(s.WaitForInputWait());
  std::size_t at = 0;
  for (int pitch : {50, 100, 150, 250}) {
    // One tick of the PC clock: 33 periods of the timer, 56.64 ms.
    at = s.output().find("\x1b[10;" + std::to_string(pitch) + "]\x1b[11;57]\a", at);
    ASSERT_NE(at, std::string::npos) << pitch;
  }
  EXPECT_NE(s.output().find("\x1b[?2c"), std::string::npos);  // the console's underline cursor
  EXPECT_EQ(s.output().find(" q"), std::string::npos);
  s.Send("x\r");
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_NE(s.output().find("\x1b[10]\x1b[11]", at), std::string::npos);
  EXPECT_NE(s.output().find("\x1b[?0c", at), std::string::npos);
}

TEST(TerminalProgramTest, WithoutUtf8TheGlyphsAreLookalikes) {
  ScratchDir dir;
  PrepareConfig(dir, AllByteMessages());
  PtySession s({KAVROCFG_BINARY}, {.directory = dir.path(), .locale = "C"});
  ASSERT_TRUE(s.WaitForInputWait());
  for (char c : s.output()) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
  const Charset ascii = CharsetForCodeset("ANSI_X3.4-1968");
  const std::vector<std::string> messages = AllByteMessages();
  for (int k = 0; k < 7; ++k) {
    std::string expected = std::string(1, static_cast<char>('A' + k)) + ") ";
    for (char c : messages[k]) expected += ascii.Glyph(static_cast<std::uint8_t>(c));
    while (!expected.empty() && expected.back() == ' ') expected.pop_back();
    EXPECT_EQ(s.screen().RowText(4 + k), expected);
  }
  s.Send("x\r");
  ASSERT_TRUE(s.WaitForExit());
}

// The poster's screen blinks where it should: its number and its notice.
// Below it, once the terminal is the shell's again, the run says what it
// did, as off a terminal.
TEST(TerminalProgramTest, PosterScreenWithBlinkingNumber) {
  const auto library = FakeTimeLibrary();
  if (!library) SKIP_CASE("libfaketime is not installed");
  ScratchDir dir;
  dir.Write("KAVRO.DAT", TextRecords({"News A", "News B", "News C", "News D", "News E", "News F", "News G"},
                                     Layout::kPadded));
  dir.Write("Kavro3.dat", ChanceRecord(2, Layout::kPadded));
  std::vector<std::string> environment = FakeTimeEnvironment(*library, "2026-01-01 12:00:00");
  environment.push_back("TZ=UTC0");
  PtySession s(NotingModes(dir, {KAVRO_BINARY}), {.directory = dir.path(), .env = environment});
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_EQ(s.exitCode(), 0);
  const Screen model = poster_test::ExpectedPoster(" 2 ", true);
  EXPECT_EQ(CompareWithModel(s.screen(), model, 9), "");
  EXPECT_TRUE(s.screen().At(4, 25).blink);
  EXPECT_FALSE(s.screen().At(4, 1).blink);
  // The run made the news file, and says so.
  const std::string outcome = "KAVRO: created lognow.txt and posted message D to lognow.txt in " + dir.path();
  int row = 10;
  for (std::size_t at = 0; at < outcome.size(); at += kScreenColumns, ++row) {
    EXPECT_EQ(s.screen().RowText(row), outcome.substr(at, kScreenColumns));
  }
  EXPECT_EQ(s.screen().At(10, 1).fg, -1) << "the terminal's own colours";
  EXPECT_EQ(s.screen().cursorRow(), row);
  EXPECT_EQ(s.screen().cursorColumn(), 1);
  ExpectModesRestored(s, dir);
}

// The preview on a terminal: every code of the game's table in its colours
// and backgrounds, cell by cell, code page 437 glyphs as UTF-8; below the
// screen, in the terminal's own colours, the warnings; status 0.
TEST(TerminalProgramTest, PreviewShowsTheGamesColoursOnTheTerminal) {
  ScratchDir dir;
  dir.Write("KAVRO.DAT", TextRecords(preview_test::EveryCodeMessages(), Layout::kLastEndsFile));
  PtySession s({KAVRO_BINARY, "--preview"}, {.directory = dir.path(), .rows = 40});
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_EQ(s.exitCode(), 0);
  const int last = preview_test::LastPreviewRow();
  EXPECT_EQ(CompareWithModel(s.screen(), preview_test::ExpectedPreview(), last), "") << s.screen().Text();
  for (const std::string& line : preview_test::PreviewWarnings()) {
    EXPECT_NE(s.output().find(line + "\r\n"), std::string::npos) << line;
  }
  EXPECT_TRUE(s.screen().RowText(last + 1).starts_with("KAVRO: message A, column 10: warning:"));
  EXPECT_EQ(s.screen().At(last + 1, 1).fg, -1);  // the terminal's own colours
  EXPECT_EQ(s.screen().At(last + 1, 1).bg, -1);
}

// The same through tmux, which keeps its own idea of every cell's colours.
TEST(TerminalProgramTest, PreviewInTmux) {
  if (std::system("command -v tmux >/dev/null") != 0) SKIP_CASE("tmux is not installed");
  ScratchDir dir;
  dir.Write("KAVRO.DAT", TextRecords(preview_test::EveryCodeMessages(), Layout::kLastEndsFile));
  Tmux tmux;
  tmux.Run("new-session -d -x 80 -y 40 -c " + dir.path() + " 'env LC_ALL=C.UTF-8 TERM=tmux-256color " +
           KAVRO_BINARY + " --preview; echo preview-ended; sleep 60'");
  std::string capture;
  for (int i = 0; i < 400 && capture.find("preview-ended") == std::string::npos; ++i) {
    ::usleep(25'000);
    capture = tmux.Run("capture-pane -p -t 0");
  }
  ASSERT_NE(capture.find("preview-ended"), std::string::npos) << capture;
  const auto shown = tmux.Shown(40, 80);
  EXPECT_EQ(CompareWithModel(*shown, preview_test::ExpectedPreview(), preview_test::LastPreviewRow()), "")
      << shown->Text();
}

// A run on a terminal says what it did below its screen, as off one: a
// miss the number against the chance, --post the message it posted even
// against a chance it did not reach.
TEST(TerminalProgramTest, ThePostersOutcomeStandsBelowItsScreen) {
  const auto library = FakeTimeLibrary();
  if (!library) SKIP_CASE("libfaketime is not installed");
  struct Case {
    const char* name;
    float chance;
    std::vector<std::string> arguments;
    std::string number;  // as the screen shows it, at noon
    bool hit;
    std::string outcome;  // the directory follows it; the run makes the news file
  };
  const Case cases[] = {
      {"a miss",
       10,
       {},
       " 6 ",
       false,
       "KAVRO: drew 6 against a chance of 10: nothing posted; created lognow.txt in "},
      {"--post against a chance of 3",
       3,
       {"--post"},
       " 2 ",
       true,
       "KAVRO: created lognow.txt and posted message D to lognow.txt in "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    dir.Write("KAVRO.DAT", TextRecords({"News A", "News B", "News C", "News D", "News E", "News F", "News G"},
                                       Layout::kPadded));
    dir.Write("Kavro3.dat", ChanceRecord(c.chance, Layout::kPadded));
    std::vector<std::string> environment = FakeTimeEnvironment(*library, "2026-01-01 12:00:00");
    environment.push_back("TZ=UTC0");
    std::vector<std::string> argv = {KAVRO_BINARY};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    PtySession s(argv, {.directory = dir.path(), .env = environment});
    ASSERT_TRUE(s.WaitForExit());
    EXPECT_EQ(s.exitCode(), 0);
    const int last = poster_test::LastPosterRow(c.hit);
    EXPECT_EQ(CompareWithModel(s.screen(), poster_test::ExpectedPoster(c.number, c.hit), last), "");
    const std::string outcome = c.outcome + dir.path();
    EXPECT_EQ(s.screen().RowText(last + 1), outcome.substr(0, kScreenColumns));
  }
}

}  // namespace
