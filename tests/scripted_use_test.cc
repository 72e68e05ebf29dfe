// Both programs driven by a script or logged into a file, as a start-up
// script, cron or a sysop's shell line runs them: piped answers into
// KAVROCFG, what redirected output shows, where a failure report goes, and
// a terminal that cannot place its cursor (TERM=dumb).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/config_on_terminal.h"
#include "tests/support/file_bytes.h"
#include "tests/support/program_run.h"
#include "tests/support/pty_session.h"
#include "tests/support/records.h"
#include "tests/support/scratch_dir.h"

namespace {

using test_support::ChanceRecord;
using test_support::DirectoryBytes;
using test_support::DirectorySnapshot;
using test_support::Layout;
using test_support::RedirectedRun;
using test_support::RunRedirected;
using test_support::ScratchDir;
using test_support::TextRecord;

bool ShowsTheGuide(const std::string& output) { return output.find("IMPORTANT") != std::string::npos; }

// A first start with piped answers stores what they say and leaves the
// guide for the first start on a terminal: not shown, not noted as read.
TEST(ScriptedUseTest, PipedAnswersIntoAFreshDirectoryStoreWhatTheySayAndLeaveTheGuideUnread) {
  ScratchDir dir;
  const RedirectedRun run = RunRedirected({KAVROCFG_BINARY}, dir.path(),
                                          "a\nHello\ng\n\"Gold, gems and glory\"\nq\n2.5\nz\nSam\nx\n");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_FALSE(ShowsTheGuide(run.output)) << run.output;
  const DirectorySnapshot files = DirectoryBytes(dir.path());
  EXPECT_EQ(files.at("KAVRO.DAT").substr(0, 7), TextRecord("Hello"));
  EXPECT_EQ(files.at("KAVRO.DAT").substr(6 * 128), TextRecord("Gold, gems and glory"));
  EXPECT_EQ(files.at("Kavro3.dat"), ChanceRecord(2.5f, Layout::kLastEndsFile));
  EXPECT_EQ(files.at("Kavro4.dat"), TextRecord("Sam"));
  EXPECT_EQ(files.at("Kavro2.Dat"), "") << "the guide is not noted as read";

  // The next start on a terminal shows the guide.
  PtySession s({KAVROCFG_BINARY}, {.directory = dir.path()});
  ASSERT_TRUE(s.WaitForText("One quick IMPORTANT thing"));
  s.Send(pty_keys::kCtrlC);
  ASSERT_TRUE(s.WaitForExit());
}

// A piped answer that would be refused ends the run at once: one line on
// standard error with the line of the input and the reason, status 1;
// what came before stays stored, nothing after it is read or stored.
TEST(ScriptedUseTest, ARefusedPipedAnswerStopsTheRunWithStatus1) {
  const std::string zeros(260, '0');
  const struct {
    std::string input;
    const char* error;
    std::string messages;  // KAVRO.DAT afterwards
    std::string chance;    // Kavro3.dat afterwards
    // How the output ends: the screen as it stood, then nothing more.
    std::string shown = "\nRedo from start\n";
  } cases[] = {
      {"a\nGold, gems and glory\nx\n",
       "KAVROCFG: input line 2: Redo from start (a text that holds a comma must be typed inside double "
       "quotes)\n",
       "", ""},
      {"b\nFirst\nq\n1e39\nz\nSam\nx\n", "KAVROCFG: input line 4: Overflow (the number is too large)\n",
       std::string(128, '\0') + TextRecord("First"), ""},
      {"q\n7\nq\nseven\nq\n8\n", "KAVROCFG: input line 4: Redo from start (the answer is not a number)\n", "",
       ChanceRecord(7, Layout::kLastEndsFile)},
      {"a\n\"Hi\" there\n",
       "KAVROCFG: input line 2: Redo from start (only blanks may follow the closing double quote)\n", "", ""},
      // A line longer than an answer can be: its 256th key would only beep
      // and be dropped, which would store 0 here.
      {"q\n" + zeros + "7\nx\n",
       "KAVROCFG: input line 2: Key refused (an answer holds at most 255 characters)\n", "", "",
       "\n? " + zeros.substr(0, 78) + "\n" + zeros.substr(0, 80) + "\n" + zeros.substr(0, 80) + "\n" +
           zeros.substr(0, 17) + "\n"},
      {"a\nHello\athere\nx\n",
       "KAVROCFG: input line 2: Key refused (an answer cannot hold control characters)\n", "", "",
       "Enter new Message now!\n\n? Hello\n"},
      // A character the PC lacks, which a terminal would beep at and leave
      // out of the message.
      {"b\nFirst\na\nCaf\xc3\xa9 \xe2\x82\xac"
       "5\nx\n",
       "KAVROCFG: input line 4: Key refused (an answer holds only characters of code page 437)\n",
       std::string(128, '\0') + TextRecord("First"), "", "Enter new Message now!\n\n? Caf\xc3\xa9\n"},
      // A text its record cannot hold: nothing of it, nor of what follows.
      {"b\nFirst\na\n" + std::string(127, 'x') + "\nb\nafter\nx\n",
       "KAVROCFG: input line 4: Bad record length (a text of 127 characters, and its record holds 126)\n",
       std::string(128, '\0') + TextRecord("First"), "",
       "\n? " + std::string(78, 'x') + "\n" + std::string(49, 'x') + "\n"},
      // Lines at the menu that name no command: one that names none, a
      // message without its letter before it, a second one after its
      // letter, an empty line.
      {"q\n7\nw\nx\n",
       "KAVROCFG: input line 3: Not a menu command (the menu takes one letter: A to G, X, H, Q or Z)\n", "",
       ChanceRecord(7, Layout::kLastEndsFile), "\n? w\n"},
      {"Hello there\nx\n",
       "KAVROCFG: input line 1: Not a menu command (the menu takes one letter: A to G, X, H, Q or Z)\n", "",
       "", "\n? Hello there\n"},
      {"b\nFirst\nSecond\nx\n",
       "KAVROCFG: input line 3: Not a menu command (the menu takes one letter: A to G, X, H, Q or Z)\n",
       std::string(128, '\0') + TextRecord("First"), "", "\n? Second\n"},
      {"b\nFirst\n\nx\n",
       "KAVROCFG: input line 3: Not a menu command (the menu takes one letter: A to G, X, H, Q or Z)\n",
       std::string(128, '\0') + TextRecord("First"), "", "\n? \n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.substr(0, 20));
    ScratchDir dir;
    const RedirectedRun run = RunRedirected({KAVROCFG_BINARY}, dir.path(), c.input);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errors, c.error);
    EXPECT_TRUE(run.output.ends_with(c.shown)) << "the screen as it stood: " << run.output;
    EXPECT_EQ(run.output.find("Thanks for using"), std::string::npos) << run.output;
    EXPECT_EQ(
        DirectoryBytes(dir.path()),
        (DirectorySnapshot{
            {"KAVRO.DAT", c.messages}, {"Kavro2.Dat", ""}, {"Kavro3.dat", c.chance}, {"Kavro4.dat", ""}}));
  }
}

// At a terminal the same lines are forgiven as ever: an entry that names
// no command draws the menu again, and the run goes on.
TEST(ScriptedUseTest, AtATerminalTheMenuTakesALineThatNamesNoCommandAsBefore) {
  ScratchDir dir;
  PrepareConfig(dir, {"Old"});
  DirectorySnapshot expected = DirectoryBytes(dir.path());
  expected["Kavro3.dat"] = expected["Kavro4.dat"] = "";  // created empty at the start
  PtySession s({KAVROCFG_BINARY}, {.directory = dir.path()});
  for (const char* entry : {"w\r", "Hello there\r", "\r"}) {
    ASSERT_TRUE(s.WaitForInputWait());
    s.Send(entry);
  }
  ASSERT_TRUE(s.WaitForInputWait());
  EXPECT_TRUE(s.screen().Contains("Z) Enter your Name."));
  EXPECT_FALSE(s.exited());
  s.Send("x\r");
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_EQ(s.exitCode(), 0);
  EXPECT_EQ(DirectoryBytes(dir.path()), expected);
}

// A last line that the end of the input cuts off before its line end is
// an answer all the same, as line-oriented tools take it; the end of the
// input then ends the program at the next question.
TEST(ScriptedUseTest, ALastLineWithoutItsLineEndIsAnAnswer) {
  const struct {
    const char* input;
    const char* message;  // message A afterwards
  } cases[] = {
      {"a\nno newline at end", "no newline at end"},
      {"a\nCaf\xc3\xa9", "Caf\x82"},  // the end cuts no character
      {"a\n", "Old"},                 // the input ends at the prompt: nothing typed, nothing stored
      {"a\nSam\n", "Sam"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    ScratchDir dir;
    PrepareConfig(dir, {"Old"});
    const RedirectedRun run =
        RunRedirected({KAVROCFG_BINARY}, dir.path(), c.input, std::chrono::seconds(10), {"LC_ALL=C.UTF-8"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(FirstText(dir, "KAVRO.DAT"), c.message);
  }
}

// Piped text is stored as a UTF-8 terminal stores it when typed: under the
// C locale too (what cron gives), and with a tab, which puts spaces up to
// the next multiple of 8 as the Tab key does. A character code page 437
// lacks, which the terminal refuses with a beep and leaves out, ends a
// script's run instead: its message would be stored without it.
TEST(ScriptedUseTest, PipedUtf8UnderTheCLocaleAndATabAreStoredAsATerminalStoresThem) {
  const std::string typed = "Caf\xc3\xa9\tinside \xe2\x82\xac end";  // the euro sign: none in code page 437
  const std::string withoutEuro = "Caf\xc3\xa9\tinside  end";
  const std::string stored = "Caf\x82    inside  end";
  std::string onTerminal;
  {
    ScratchDir dir;
    PrepareConfig(dir, {"Old"});
    PtySession s({KAVROCFG_BINARY}, {.directory = dir.path()});
    ASSERT_TRUE(OpenMessageA(s));
    s.Send(typed + "\r");
    ASSERT_TRUE(s.WaitForText("A) Caf"));
    onTerminal = FirstText(dir, "KAVRO.DAT").value_or("");
    s.Send("x\r");
    ASSERT_TRUE(s.WaitForExit());
  }
  EXPECT_EQ(onTerminal, stored);
  for (const char* locale : {"C", "POSIX", "C.UTF-8"}) {
    for (const bool euro : {false, true}) {
      SCOPED_TRACE(std::string(locale) + (euro ? ", the euro sign piped" : ""));
      ScratchDir dir;
      PrepareConfig(dir, {"Old"});
      const RedirectedRun run =
          RunRedirected({KAVROCFG_BINARY}, dir.path(), "a\n" + (euro ? typed : withoutEuro) + "\nx\n",
                        std::chrono::seconds(10), {"LANG=" + std::string(locale), "LC_ALL="});
      ASSERT_TRUE(run.finished);
      EXPECT_EQ(run.exitCode, euro ? 1 : 0);
      EXPECT_EQ(
          run.errors,
          euro ? "KAVROCFG: input line 2: Key refused (an answer holds only characters of code page 437)\n"
               : "");
      EXPECT_EQ(FirstText(dir, "KAVRO.DAT"), euro ? "Old" : onTerminal);
    }
  }
}

// An answers file in UTF-16 or UTF-32 (what some editors and Windows
// PowerShell write), with a byte order mark or without: named as such at
// its first line, status 1, nothing stored, whatever the locale.
TEST(ScriptedUseTest, AnAnswersFileInUtf16OrUtf32IsNamedAsSuch) {
  using namespace std::string_literals;
  const struct {
    const char* what;
    std::string file;  // the answers a, Hello, x
    const char* width;
  } cases[] = {
      {"UTF-16 with its mark",
       "\xFF\xFE"
       "a\0\n\0H\0e\0l\0l\0o\0\n\0x\0\n\0"s,
       "16"},
      {"UTF-16 big-endian with its mark", "\xFE\xFF\0a\0\n\0H\0e\0l\0l\0o\0\n\0x\0\n"s, "16"},
      {"UTF-16 without a mark, CR LF", "a\0\r\0\n\0H\0e\0l\0l\0o\0\r\0\n\0x\0\r\0\n\0"s, "16"},
      {"UTF-32 with its mark", "\xFF\xFE\0\0a\0\0\0\n\0\0\0x\0\0\0\n\0\0\0"s, "32"},
      {"UTF-32 big-endian without a mark", "\0\0\0a\0\0\0\n\0\0\0x\0\0\0\n"s, "32"},
  };
  for (const auto& c : cases) {
    for (const char* locale : {"C.UTF-8", "C"}) {
      SCOPED_TRACE(std::string(c.what) + ", " + locale);
      ScratchDir dir;
      PrepareConfig(dir, {"Old"});
      const RedirectedRun run = RunRedirected({KAVROCFG_BINARY}, dir.path(), c.file, std::chrono::seconds(10),
                                              {"LC_ALL=" + std::string(locale)});
      ASSERT_TRUE(run.finished);
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(run.errors, "KAVROCFG: input line 1: UTF-" + std::string(c.width) +
                                " text (save the answers as UTF-8)\n");
      EXPECT_EQ(FirstText(dir, "KAVRO.DAT"), "Old");
    }
  }
}

// Redirected output reads as the screen: the menu is its rows, each letter
// with its message, the gap above the prompt kept, the answer behind the
// prompt; then the exit screen whole.
TEST(ScriptedUseTest, RedirectedOutputOfTheMenuIsItsRows) {
  ScratchDir dir;
  const std::vector<std::string> messages = {"Hello", "", "Gold, gems and glory", "caf\x82"};
  PrepareConfig(dir, messages);
  const RedirectedRun run =
      RunRedirected({KAVROCFG_BINARY}, dir.path(), "x\n", std::chrono::seconds(10), {"LC_ALL=C.UTF-8"});
  ASSERT_TRUE(run.finished);
  const Screen menu = MenuModel(messages);
  std::string expected;
  for (int row = 1; row <= 17; ++row) {
    std::string text = menu.RowText(row);
    text.erase(text.find_last_not_of(' ') + 1);
    const std::size_t e = text.find('\x82');
    if (e != std::string::npos) text.replace(e, 1, "\xc3\xa9");  // é as UTF-8 shows it
    expected += text + "\n";
  }
  expected += "? x\n";
  ASSERT_TRUE(run.output.starts_with(expected)) << run.output;
  EXPECT_NE(run.output.find("A) Hello\nB)\nC) Gold, gems and glory\nD) caf\xc3\xa9\nE)\n"),
            std::string::npos);
  const std::string exitScreen = run.output.substr(expected.size());
  EXPECT_TRUE(exitScreen.starts_with("Thanks for using this fine product!\nWritten by the KAVRO project\n"))
      << exitScreen;
  EXPECT_EQ(run.output.find('\x1b'), std::string::npos);
}

// A failure with the output redirected (a start-up script's log, or
// nowhere) reaches standard error too, as one line that names the file and
// the reason; the status is 1. On a terminal it is said once.
TEST(ScriptedUseTest, AFailureWithOutputRedirectedReachesStandardError) {
  for (const bool poster : {true, false}) {
    SCOPED_TRACE(poster ? "KAVRO" : "KAVROCFG");
    ScratchDir dir;
    ASSERT_EQ(::mkdir(dir.PathOf(poster ? "lognow.txt" : "Kavro4.dat").c_str(), 0755), 0);
    const std::string module = poster ? "KAVRO   " : "KAVROCFG";
    const RedirectedRun run = RunRedirected({poster ? KAVRO_BINARY : KAVROCFG_BINARY}, dir.path(), "x\n");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1);
    const std::string line = "Path/File access error in module " + module + " at address ";
    const std::string cause = std::string(poster ? "KAVRO: lognow.txt: " : "KAVROCFG: Kavro4.dat: ") +
                              std::strerror(EISDIR) + " - ";
    EXPECT_TRUE(run.errors.starts_with(cause + line)) << run.errors;
    EXPECT_EQ(run.errors.size(), cause.size() + line.size() + 10)
        << run.errors;  // the address and a line end
    EXPECT_TRUE(run.errors.ends_with("\n"));
    // The same report on standard output, in the log's one line end.
    EXPECT_TRUE(run.output.ends_with("\n" + run.errors.substr(cause.size())))
        << "the same report on standard output: " << run.output;
    EXPECT_EQ(run.output.find('\r'), std::string::npos) << run.output;

    PtySession s({poster ? KAVRO_BINARY : KAVROCFG_BINARY}, {.directory = dir.path(), .input = ""});
    ASSERT_TRUE(s.WaitForExit());
    std::size_t reports = 0;
    for (std::size_t at = s.output().find(line); at != std::string::npos; at = s.output().find(line, at + 1))
      ++reports;
    EXPECT_EQ(reports, 1u) << s.output();
  }
}

// Standard output and error into one file (`2>&1` into a log, a pipe, a
// systemd journal): the report is written once, not once for each.
TEST(ScriptedUseTest, AFailureReportIsWrittenOnceWhereOutputAndErrorAreOneFile) {
  const std::string kavro = "'" + std::string(KAVRO_BINARY) + "'";
  const struct {
    const char* name;
    std::string command;  // for sh -c, its standard output and error read by the test
    std::size_t reports;  // in them and in the log together
    int status;           // the shell's: a pipeline's is its last command's
  } cases[] = {
      {"one file", "exec " + kavro + " > log 2>&1", 1, 1},
      {"the same file opened twice", "exec " + kavro + " > log 2>> log", 1, 1},
      {"one pipe", kavro + " 2>&1 | cat", 1, 0},
      // Apart, each gets its own.
      {"a pipe and a file", "exec " + kavro + " 2> log", 2, 1},
  };
  const std::string line = "Path/File access error in module KAVRO    at address 535B:0031";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    ASSERT_EQ(::mkdir(dir.PathOf("lognow.txt").c_str(), 0755), 0);
    const RedirectedRun run = RunRedirected({"/bin/sh", "-c", c.command}, dir.path(), "");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, c.status);
    const std::string all = run.output + run.errors + test_support::FileBytes(dir.PathOf("log")).value_or("");
    std::size_t reports = 0;
    for (std::size_t at = all.find(line); at != std::string::npos; at = all.find(line, at + 1)) ++reports;
    EXPECT_EQ(reports, c.reports) << all;
  }
}

// TERM=dumb on a real terminal: the terminal in its own line mode shows
// what is typed, so the program does not write it again; piped answers
// are written, so that the terminal shows them too. No escape sequence
// either way, and the screens come out as rows.
TEST(ScriptedUseTest, ADumbTerminalShowsEachAnswerOnce) {
  const std::optional<std::string> inputs[] = {std::nullopt, "a\nHello there\nx\n"};
  for (const std::optional<std::string>& input : inputs) {
    const bool piped = input.has_value();
    SCOPED_TRACE(piped ? "answers piped" : "answers typed");
    ScratchDir dir;
    PrepareConfig(dir, {"Old"});
    PtySession s({KAVROCFG_BINARY}, {.directory = dir.path(), .term = "dumb", .input = input});
    if (!piped) {
      ASSERT_TRUE(s.WaitForText("Z) Enter your Name."));
      ASSERT_TRUE(s.WaitForInputWait());
      s.Send("a\r");
      ASSERT_TRUE(s.WaitForText("Enter new Message now!"));
      ASSERT_TRUE(s.WaitForInputWait());
      s.Send("Hello there\r");
      ASSERT_TRUE(s.WaitForText("A) Hello there"));
      ASSERT_TRUE(s.WaitForInputWait());
      s.Send("x\r");
    }
    ASSERT_TRUE(s.WaitForExit());
    EXPECT_EQ(s.exitCode(), 0);
    EXPECT_EQ(FirstText(dir, "KAVRO.DAT"), "Hello there");
    const std::string out = s.output();  // the program's bytes and the terminal's echo
    std::size_t answers = 0;
    for (std::size_t at = out.find("Hello there"); at != std::string::npos;
         at = out.find("Hello there", at + 1))
      ++answers;
    EXPECT_EQ(answers, 2u) << "once as the answer, once in the menu's row A: " << out;
    EXPECT_NE(out.find("\r\n? Hello there\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\r\nA) Hello there\r\n"), std::string::npos) << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
  }
}

// TERM=dumb on a real terminal cannot sound a pitch but has a bell: each
// drawing of the menu rings it once for its four tones, whether the answers
// are typed or piped; with the output redirected nothing rings.
TEST(ScriptedUseTest, ADumbTerminalRingsOneBellForEachDrawingOfTheMenu) {
  {
    ScratchDir dir;
    PrepareConfig(dir, {"Old"});
    PtySession s({KAVROCFG_BINARY}, {.directory = dir.path(), .term = "dumb"});
    ASSERT_TRUE(s.WaitForText("Z) Enter your Name."));
    ASSERT_TRUE(s.WaitForInputWait());
    EXPECT_EQ(s.screen().bells(), 1);
    s.Send("a\r");
    ASSERT_TRUE(s.WaitForText("Enter new Message now!"));
    ASSERT_TRUE(s.WaitForInputWait());
    EXPECT_EQ(s.screen().bells(), 1) << "no tones on the message's screen";
    s.Send("Hello\r");
    ASSERT_TRUE(s.WaitForText("A) Hello"));
    ASSERT_TRUE(s.WaitForInputWait());
    EXPECT_EQ(s.screen().bells(), 2);
    s.Send("x\r");
    ASSERT_TRUE(s.WaitForExit());
    EXPECT_EQ(s.screen().bells(), 2);
  }
  {
    ScratchDir dir;
    PrepareConfig(dir, {"Old"});
    PtySession s({KAVROCFG_BINARY}, {.directory = dir.path(), .term = "dumb", .input = "a\nHello\nx\n"});
    ASSERT_TRUE(s.WaitForExit());
    EXPECT_EQ(s.exitCode(), 0);
    EXPECT_EQ(std::count(s.output().begin(), s.output().end(), '\a'), 2) << s.output();
  }
  ScratchDir dir;
  PrepareConfig(dir, {"Old"});
  const RedirectedRun run = RunRedirected({KAVROCFG_BINARY}, dir.path(), "a\nHello\nx\n");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.output.find('\a'), std::string::npos);
}

}  // namespace
