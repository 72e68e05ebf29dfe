// KAVROCFG under a shell's job control: started with & and brought to the
// foreground with fg, and stopped with a stop signal and continued. While
// the shell has the terminal, the terminal is the shell's: its modes, its
// colours, its cursor; once the program has it again, it paints the whole
// screen anew and takes the modes it needs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/config_on_terminal.h"
#include "tests/support/expected_poster.h"
#include "tests/support/held_files.h"
#include "tests/support/process_info.h"
#include "tests/support/pty_session.h"
#include "tests/support/records.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/skip.h"
#include "tests/support/terminal_screen.h"

namespace {

using test_support::ScratchDir;
using test_support::Stopped;

// The row that shows text, or 0.
int RowWith(const TerminalScreen& t, std::string_view text) {
  for (int r = 1; r <= t.rows(); ++r) {
    if (t.RowText(r).find(text) != std::string::npos) return r;
  }
  return 0;
}

// An interactive shell with job control on the terminal, which reports a
// job's stop at once (set -b), its prompt "sh>".
const std::vector<std::string> kShell = {"/bin/bash", "--norc", "--noprofile", "-i"};
PtyOptions ShellOptions(const ScratchDir& dir) {
  return {.directory = dir.path(), .env = {"PS1=sh> ", "HISTFILE=/dev/null", "PROMPT_COMMAND="}};
}

// The shell's report of the stopped job is in the terminal's own colours:
// the program left them so before it stopped, its cursor too (style and
// colour as the terminal told them; started in the background it sets
// none).
void ExpectStoppedInTheShellsColours(const PtySession& s) {
  const int row = RowWith(s.screen(), "Stopped");
  ASSERT_NE(row, 0) << s.screen().Text();
  const int column = static_cast<int>(s.screen().RowText(row).find("Stopped")) + 1;
  EXPECT_EQ(s.screen().At(row, column).fg, -1);
  EXPECT_EQ(s.screen().At(row, column).bg, -1);
  EXPECT_TRUE(s.screen().cursorVisible());
  EXPECT_EQ(s.screen().cursor(), s.cursorBefore());
}

TEST(JobControlTest, StartedInTheBackgroundTheProgramTakesTheTerminalAfterFg) {
  if (::access(kShell[0].c_str(), X_OK) != 0) SKIP_CASE("bash is not installed");
  ScratchDir dir;
  PrepareConfig(dir, {"Old"});
  PtySession s(kShell, ShellOptions(dir));
  ASSERT_TRUE(s.WaitForText("sh>"));
  s.Send(std::string("set -b; ") + KAVROCFG_BINARY + " &\r");
  // The menu is drawn in the background; at the key wait the program stops
  // until it is in the foreground.
  ASSERT_TRUE(s.WaitForText("Stopped")) << s.screen().Text();
  ExpectStoppedInTheShellsColours(s);
  // The terminal is the shell's: no cursor colour, no Alt key mode of the
  // program's yet.
  EXPECT_EQ(s.output().find("\x1b]12;"), std::string::npos);
  EXPECT_EQ(s.output().find("\x1b[?1036"), std::string::npos);

  s.Send("fg\r");
  // The whole screen anew, whatever the shell wrote over it; row 25 too.
  ASSERT_TRUE(s.WaitUntil([](const TerminalScreen& t) {
    return CompareWithModel(t, MenuModel({"Old"})).empty() && t.cursorRow() == 18 && t.cursorColumn() == 3;
  })) << CompareWithModel(s.screen(), MenuModel({"Old"}));
  EXPECT_EQ(s.screen().RowText(25), "");
  EXPECT_NE(s.output().find("\x1b]12;"), std::string::npos);  // the program's now
  // Raw mode: each typed key is the program's, shown once.
  s.Send("a\r");
  ASSERT_TRUE(s.WaitForText("Enter new Message now!"));
  s.Send("Hello");
  ASSERT_TRUE(s.WaitForText("? Hello"));
  const int typedRow = RowWith(s.screen(), "? Hello");
  EXPECT_EQ(s.screen().RowText(typedRow), "? Hello");
  EXPECT_EQ(s.screen().RowText(typedRow + 1), "");
  EXPECT_EQ(s.screen().Text().find("Hello"), s.screen().Text().rfind("Hello"));
  s.Send("\r");
  ASSERT_TRUE(s.WaitForText("A) Hello"));
  EXPECT_EQ(FirstText(dir, "KAVRO.DAT"), "Hello");
  s.Send("x\r");
  ASSERT_TRUE(s.WaitForText("Thanks for using this fine product!"));
  ASSERT_TRUE(s.WaitUntil([](const TerminalScreen& t) { return t.RowText(t.cursorRow()) == "sh>"; }))
      << s.screen().Text();
  EXPECT_EQ(RowWith(s.screen(), "Stopped"), 0);  // no job lines left under the exit screen
  s.Send("exit\r");
  EXPECT_TRUE(s.WaitForExit());
}

// After fg, the line "? Hel" typed before the stop stands on its row
// again with the cursor behind it, nothing of the shell's left in the
// window (in a larger window, beside and under the screen too); typing
// "lo" and Enter stores "Hello", X ends the program and the shell's prompt
// comes back.
void ExpectTheTypedLineAgainAfterFg(PtySession& s, const ScratchDir& dir, int typedRow) {
  s.Send("fg\r");
  ASSERT_TRUE(s.WaitUntil([&](const TerminalScreen& t) {
    return t.RowText(typedRow) == "? Hel" && RowWith(t, "Stopped") == 0 && RowWith(t, "sh>") == 0 &&
           t.cursorRow() == typedRow && t.cursorColumn() == 6 && StaleBeyondTheScreen(t).empty();
  })) << s.screen().Text()
      << StaleBeyondTheScreen(s.screen());
  EXPECT_EQ(s.screen().RowText(25), "");
  s.Send("lo\r");
  ASSERT_TRUE(s.WaitForText("A) Hello"));
  EXPECT_EQ(FirstText(dir, "KAVRO.DAT"), "Hello");
  s.Send("x\r");
  ASSERT_TRUE(s.WaitUntil([](const TerminalScreen& t) { return t.RowText(t.cursorRow()) == "sh>"; }))
      << s.screen().Text();
  s.Send("exit\r");
  EXPECT_TRUE(s.WaitForExit());
}

// KAVROCFG started from the shell in the foreground (its pid written to
// the file pid), "Hel" typed into message A, then stopped with SIGTSTP
// until the shell reports it; pid and the typed line's row are set.
void StopWhileTypingMessageA(PtySession& s, const ScratchDir& dir, pid_t& pid, int& typedRow) {
  ASSERT_TRUE(s.WaitForText("sh>"));
  s.Send(std::string("set -b; sh -c 'echo $$ > pid; exec \"$0\"' ") + KAVROCFG_BINARY + "\r");
  ASSERT_TRUE(
      s.WaitUntil([](const TerminalScreen& t) { return CompareWithModel(t, MenuModel({"Old"})).empty(); }));
  pid = std::stoi(dir.Read("pid").value_or("0"));
  ASSERT_GT(pid, 0);
  s.Send("a\r");  // the keys are the program's since it drew its menu
  ASSERT_TRUE(s.WaitForText("Enter new Message now!"));
  s.Send("Hel");
  ASSERT_TRUE(s.WaitForText("? Hel"));
  typedRow = RowWith(s.screen(), "? Hel");
  ::kill(pid, SIGTSTP);
  ASSERT_TRUE(s.WaitForText("Stopped")) << s.screen().Text();
}

// Ctrl+Z typed, as the terminal's suspend key would stop any program: the
// shell reports the job stopped, in its own colours, below the typed line,
// and fg brings the screen back with the line still there.
TEST(JobControlTest, CtrlZStopsTheProgramAndFgBringsTheTypedLineBack) {
  if (::access(kShell[0].c_str(), X_OK) != 0) SKIP_CASE("bash is not installed");
  ScratchDir dir;
  PrepareConfig(dir, {"Old"});
  // A 120x40 window full of the shell's lines.
  PtyOptions options = ShellOptions(dir);
  options.rows = 40;
  options.columns = 120;
  PtySession s(kShell, options);
  ASSERT_TRUE(s.WaitForText("sh>"));
  s.Send("seq 1 60\r");
  ASSERT_TRUE(
      s.WaitUntil([](const TerminalScreen& t) { return t.RowText(39) == "60" && t.RowText(40) == "sh>"; }));
  // Behind a shell of the job's own, which must stop with it for the shell
  // with job control to see the job stopped.
  s.Send(std::string("set -b; sh -c 'echo $$ > pid; \"$0\"; echo \"status $?\"' ") + KAVROCFG_BINARY + "\r");
  ASSERT_TRUE(
      s.WaitUntil([](const TerminalScreen& t) { return CompareWithModel(t, MenuModel({"Old"})).empty(); }));
  s.Send("a\r");
  ASSERT_TRUE(s.WaitForText("Enter new Message now!"));
  s.Send("Hel");
  ASSERT_TRUE(s.WaitForText("? Hel"));
  const int typedRow = RowWith(s.screen(), "? Hel");
  const int bells = s.screen().bells();
  s.Send("\x1a");  // Ctrl+Z
  ASSERT_TRUE(s.WaitForText("Stopped")) << s.screen().Text();
  const pid_t pid = std::stoi(dir.Read("pid").value_or("0"));
  EXPECT_TRUE(Stopped(pid));
  EXPECT_EQ(s.screen().bells(), bells);
  ExpectStoppedInTheShellsColours(s);
  EXPECT_GT(RowWith(s.screen(), "Stopped"), typedRow);

  ExpectTheTypedLineAgainAfterFg(s, dir, typedRow);
  EXPECT_NE(RowWith(s.screen(), "status 0"), 0) << s.screen().Text();
}

// Answers piped in, the screen on the terminal: the terminal's own suspend
// key stops the job (the program with it), and fg brings its screen back.
TEST(JobControlTest, CtrlZStopsAProgramWhoseAnswersArePipedIn) {
  if (::access(kShell[0].c_str(), X_OK) != 0) SKIP_CASE("bash is not installed");
  ScratchDir dir;
  PrepareConfig(dir, {"Old"});
  PtySession s(kShell, ShellOptions(dir));
  ASSERT_TRUE(s.WaitForText("sh>"));
  s.Send(std::string("set -b; (printf 'a\\nHello\\n'; sleep 30) | ") + KAVROCFG_BINARY + "\r");
  ASSERT_TRUE(s.WaitUntil([](const TerminalScreen& t) { return t.Contains("A) Hello"); }))
      << s.screen().Text();
  EXPECT_EQ(FirstText(dir, "KAVRO.DAT"), "Hello");
  s.Send("\x1a");
  ASSERT_TRUE(s.WaitForText("Stopped")) << s.screen().Text();
  ExpectStoppedInTheShellsColours(s);
  s.Send("fg\r");
  ASSERT_TRUE(s.WaitUntil([](const TerminalScreen& t) {
    return CompareWithModel(t, MenuModel({"Hello"})).empty() && RowWith(t, "Stopped") == 0;
  })) << s.screen().Text();
  s.Send(pty_keys::kCtrlC);
  ASSERT_TRUE(s.WaitUntil([](const TerminalScreen& t) { return t.RowText(t.cursorRow()) == "sh>"; }))
      << s.screen().Text();
  EXPECT_EQ(FirstText(dir, "KAVRO.DAT"), "Hello");
  s.Send("exit\r");
  EXPECT_TRUE(s.WaitForExit());
}

// Where no shell could bring the program back (it runs under a shell
// without job control, or with stop signals ignored), Ctrl+Z is a refused
// key: a beep, and nothing of it in the line.
TEST(JobControlTest, CtrlZWithoutJobControlIsARefusedKey) {
  if (::access(kShell[0].c_str(), X_OK) != 0) SKIP_CASE("bash is not installed");
  struct Case {
    const char* name;
    std::vector<std::string> command;  // run in the terminal
    std::string typed;                 // at the shell, to start the program
  };
  const std::vector<Case> cases = {
      {"the program leads the session", {KAVROCFG_BINARY}, ""},
      {"an interactive shell without job control", kShell, std::string("set +m; ") + KAVROCFG_BINARY + "\r"},
      {"stop signals ignored", kShell, std::string("(trap '' TSTP; exec ") + KAVROCFG_BINARY + ")\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    PrepareConfig(dir, {"Old"});
    PtySession s(c.command, ShellOptions(dir));
    if (!c.typed.empty()) {
      ASSERT_TRUE(s.WaitForText("sh>"));
      s.Send(c.typed);
    }
    ASSERT_TRUE(
        s.WaitUntil([](const TerminalScreen& t) { return CompareWithModel(t, MenuModel({"Old"})).empty(); }));
    s.Send("a\r");
    ASSERT_TRUE(s.WaitForText("Enter new Message now!"));
    s.Send("Hel");
    ASSERT_TRUE(s.WaitForText("? Hel"));
    const int bells = s.screen().bells();
    s.Send("\x1a");
    ASSERT_TRUE(s.WaitUntil([&](const TerminalScreen& t) { return t.bells() == bells + 1; }));
    s.Send("lo\r");
    ASSERT_TRUE(s.WaitForText("A) Hello")) << s.screen().Text();
    EXPECT_EQ(FirstText(dir, "KAVRO.DAT"), "Hello");
    EXPECT_EQ(RowWith(s.screen(), "Stopped"), 0);
    s.Send("x\r");
    ASSERT_TRUE(s.WaitForText("Thanks for using this fine product!"));
    if (!c.typed.empty()) {
      ASSERT_TRUE(s.WaitUntil([](const TerminalScreen& t) { return t.RowText(t.cursorRow()) == "sh>"; }));
      s.Send("exit\r");
    }
    EXPECT_TRUE(s.WaitForExit());
  }
}

TEST(JobControlTest, StopSignalGivesTheTerminalBackAndFgTakesItAgain) {
  if (::access(kShell[0].c_str(), X_OK) != 0) SKIP_CASE("bash is not installed");
  ScratchDir dir;
  PrepareConfig(dir, {"Old"});
  PtySession s(kShell, ShellOptions(dir));
  pid_t pid = 0;
  int typedRow = 0;
  ASSERT_NO_FATAL_FAILURE(StopWhileTypingMessageA(s, dir, pid, typedRow));
  EXPECT_TRUE(Stopped(pid));
  ExpectStoppedInTheShellsColours(s);
  EXPECT_GT(RowWith(s.screen(), "Stopped"), typedRow);  // below the typed line, not in it

  ExpectTheTypedLineAgainAfterFg(s, dir, typedRow);
}

// Stopped and continued in the background (bg), the program does not
// paint over the shell: it writes nothing until fg brings it to the
// foreground, where it stops at its key wait; then it takes the terminal
// and paints anew.
TEST(JobControlTest, ContinuedInTheBackgroundTheProgramWritesNothingUntilFg) {
  if (::access(kShell[0].c_str(), X_OK) != 0) SKIP_CASE("bash is not installed");
  ScratchDir dir;
  PrepareConfig(dir, {"Old"});
  PtySession s(kShell, ShellOptions(dir));
  pid_t pid = 0;
  int typedRow = 0;
  ASSERT_NO_FATAL_FAILURE(StopWhileTypingMessageA(s, dir, pid, typedRow));
  ASSERT_TRUE(Stopped(pid));
  ASSERT_TRUE(s.WaitUntil([](const TerminalScreen& t) { return t.RowText(t.cursorRow()) == "sh>"; }))
      << s.screen().Text();
  const long long written = test_support::BytesWritten(pid);
  ASSERT_GE(written, 0);

  const std::size_t shellBefore = s.output().size();
  s.Send("bg\r");
  // The shell's report of the second stop: at its key wait the program
  // found itself in the background.
  ASSERT_TRUE(s.WaitUntil([&](const TerminalScreen&) {
    return s.output().find("Stopped", shellBefore) != std::string::npos && Stopped(pid);
  })) << s.screen().Text();
  EXPECT_EQ(test_support::BytesWritten(pid), written);
  EXPECT_NE(RowWith(s.screen(), "sh> bg"), 0) << s.screen().Text();
  EXPECT_TRUE(s.screen().cursorVisible());

  ExpectTheTypedLineAgainAfterFg(s, dir, typedRow);
}

// Started in the background, the poster shows its screen but leaves the
// shell's cursor visible and sends none of the sequences that would take
// the terminal (the cursor's colour, xterm's Alt key mode): here while it
// waits for another program's lock on the news file.
TEST(JobControlTest, StartedInTheBackgroundTheShellsCursorStaysVisible) {
  if (::access(kShell[0].c_str(), X_OK) != 0) SKIP_CASE("bash is not installed");
  ScratchDir dir;
  dir.Write("Kavro3.dat", test_support::ChanceRecord(1, test_support::Layout::kLastEndsFile));
  dir.Write("KAVRO.DAT", test_support::TextRecords(std::vector<std::string>(7, "News"),
                                                   test_support::Layout::kLastEndsFile));
  dir.Write("lognow.txt", "Old news\r\n");
  test_support::LockHeldElsewhere other(dir.PathOf("lognow.txt"));
  ASSERT_TRUE(other.held());
  PtySession s(kShell, ShellOptions(dir));
  ASSERT_TRUE(s.WaitForText("sh>"));
  const std::size_t before = s.output().size();
  s.Send(std::string("set -b; sh -c 'echo $$ > pid; exec \"$0\"' ") + KAVRO_BINARY + " &\r");
  // Asleep in its wait for the lock, all its screen written before.
  ASSERT_TRUE(s.WaitUntil([&](const TerminalScreen& t) {
    const pid_t pid = std::atoi(dir.Read("pid").value_or("0").c_str());  // maybe not all written yet
    return t.Contains(poster_test::HitLine()) && pid > 0 && test_support::ProcessState(pid) == 'S';
  })) << s.screen().Text();
  s.Pump();
  EXPECT_EQ(dir.Read("lognow.txt"), "Old news\r\n");  // still waiting
  EXPECT_TRUE(s.screen().cursorVisible());
  const std::string shown = s.output().substr(before);
  EXPECT_EQ(shown.find("\x1b]12;"), std::string::npos);
  EXPECT_EQ(shown.find("\x1b[?1036"), std::string::npos);

  other.Release();
  ASSERT_TRUE(s.WaitForText("Done")) << s.screen().Text();
  EXPECT_EQ(dir.Read("lognow.txt"), "Old news\r\n" + test_support::Entry("News"));
  EXPECT_TRUE(s.screen().cursorVisible());
  s.Send("exit\r");
  EXPECT_TRUE(s.WaitForExit());
}

// Where no shell could continue it (the program leads the terminal's
// session, its process group orphaned), a stop signal stops nothing: the
// program takes the terminal right back and goes on.
TEST(JobControlTest, StopSignalThatCannotStopTheProgram) {
  ScratchDir dir;
  PrepareConfig(dir, {"Old"});
  PtySession s({KAVROCFG_BINARY}, {.directory = dir.path()});
  ASSERT_TRUE(OpenMessageA(s));
  ASSERT_TRUE(s.WaitForInputWait());
  s.Send("Hel");
  ASSERT_TRUE(s.WaitForText("? Hel"));
  const std::size_t before = s.output().size();
  s.Signal(SIGTSTP);
  // Given back and taken again: the whole screen painted anew.
  ASSERT_TRUE(s.WaitUntil([&](const TerminalScreen&) {
    return PaintsTheWholeTextArea(std::string_view(s.output()).substr(before));
  }));
  ASSERT_TRUE(s.WaitForInputWait());
  EXPECT_FALSE(Stopped(s.pid()));
  EXPECT_NE(s.Stty().find("-icanon"), std::string::npos);
  s.Send("lo\r");
  ASSERT_TRUE(s.WaitForText("A) Hello"));
  EXPECT_EQ(FirstText(dir, "KAVRO.DAT"), "Hello");
  s.Send("x\r");
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_EQ(s.exitCode(), 0);

  // The same with the answers piped in: the terminal is taken back for the
  // screen, and Ctrl+C on it still ends the program.
  PtySession piped({KAVROCFG_BINARY}, {.directory = dir.path(), .input = "a\nHel", .keepInputOpen = true});
  ASSERT_TRUE(piped.WaitForText("Enter new Message now!"));
  ASSERT_TRUE(piped.WaitForInputWait());
  const std::size_t shown = piped.output().size();
  piped.Signal(SIGTSTP);
  ASSERT_TRUE(piped.WaitUntil([&](const TerminalScreen&) {
    return PaintsTheWholeTextArea(std::string_view(piped.output()).substr(shown));
  }));
  ASSERT_TRUE(piped.WaitForInputWait());
  EXPECT_NE(piped.Stty().find("-icanon"), std::string::npos);
  piped.Send(pty_keys::kCtrlC);
  ASSERT_TRUE(piped.WaitForExit());
  EXPECT_EQ(piped.exitCode(), 0);
  EXPECT_EQ(FirstText(dir, "KAVRO.DAT"), "Hello");
}

// The poster stopped while it waits for another program's lock on the news
// file: the terminal is the shell's while it is stopped, and after fg it
// goes on waiting, and posts once the lock is let go.
TEST(JobControlTest, StopSignalDuringThePostersWaitForALock) {
  if (::access(kShell[0].c_str(), X_OK) != 0) SKIP_CASE("bash is not installed");
  ScratchDir dir;
  dir.Write("Kavro3.dat", test_support::ChanceRecord(1, test_support::Layout::kLastEndsFile));
  dir.Write("KAVRO.DAT", test_support::TextRecords(std::vector<std::string>(7, "News"),
                                                   test_support::Layout::kLastEndsFile));
  dir.Write("lognow.txt", "Old news\r\n");
  test_support::LockHeldElsewhere other(dir.PathOf("lognow.txt"));
  ASSERT_TRUE(other.held());
  PtySession s(kShell, ShellOptions(dir));
  ASSERT_TRUE(s.WaitForText("sh>"));
  s.Send(std::string("set -b; sh -c 'echo $$ > pid; exec \"$0\"' ") + KAVRO_BINARY + "\r");
  ASSERT_TRUE(s.WaitForText(poster_test::HitLine())) << s.screen().Text();
  const pid_t pid = std::stoi(dir.Read("pid").value_or("0"));
  ASSERT_GT(pid, 0);
  ::kill(pid, SIGTSTP);
  ASSERT_TRUE(s.WaitForText("Stopped")) << s.screen().Text();
  EXPECT_TRUE(Stopped(pid));
  ExpectStoppedInTheShellsColours(s);
  other.Release();  // the lock is let go while the poster is stopped
  s.Send("fg\r");
  ASSERT_TRUE(s.WaitForText(poster_test::PosterLines(" 1 ", true).back())) << s.screen().Text();
  ASSERT_TRUE(s.WaitUntil([](const TerminalScreen& t) { return t.RowText(t.cursorRow()) == "sh>"; }))
      << s.screen().Text();
  EXPECT_EQ(dir.Read("lognow.txt"), "Old news\r\n" + test_support::Entry("News"));
  EXPECT_EQ(s.screen().Text().find("Permission denied"), std::string::npos) << s.screen().Text();
  s.Send("exit\r");
  EXPECT_TRUE(s.WaitForExit());
}

}  // namespace
