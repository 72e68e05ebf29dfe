// The faults a sysop meets at a terminal, with the real programs in a
// pseudo-terminal: a failure report that waits for one key (and does not
// wait when input or output is redirected); a hang-up, SIGTERM or Ctrl+C at
// every kind of prompt (the key wait after a report included), after which
// nothing is half-written and the terminal's modes are as before; and a
// storm of random keys, which must leave valid records and send nothing but
// the known escape sequences.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fault/game_files.h"
#include "tests/fault/terminal_output.h"
#include "tests/support/expected_poster.h"
#include "tests/support/fake_time.h"
#include "tests/support/file_links.h"
#include "tests/support/held_files.h"
#include "tests/support/log_dates.h"
#include "tests/support/program_run.h"
#include "tests/support/pty_session.h"
#include "tests/support/skip.h"
#include "tests/support/terminal_modes.h"
#include "tests/support/tmux.h"
#include "tests/support/unprivileged.h"

namespace {

using test_support::RedirectedRun;
using test_support::RunRedirected;

// --- A failure report on a terminal ----------------------------------------

// kError: only standard error, into a log (`KAVRO 2>>errors.log`).
enum class Redirected { kNothing, kInput, kOutput, kError };

struct TerminalFailure {
  const char* name;
  Program program;
  std::function<void(const Game&)> prepare;
  std::vector<std::string_view> keys;  // typed, each at a prompt, before the failure
  const char* report;
  Redirected redirected = Redirected::kNothing;
  Disk disk = {};
  User user = User::kRoot;
  // The report's address, where the case pins it (a script's run ends
  // before this step, so only the terminal reaches it).
  const char* address = "";
  // What the row under the report says: the file and why.
  const char* cause = "";
};

const std::string kTooLongTyped = std::string(127, 'x') + "\r";
constexpr const char* kDamagedCause =
    "KAVRO.DAT: record 1 gives a length of 200, above 126: a damaged record";

const TerminalFailure kFailures[] = {
    // A text its record cannot hold, typed: the write's report, with the
    // address it has always had; the record keeps what it held.
    {"MessageTooLongTyped",
     Program::kConfig,
     ConfigFiles,
     {"a\r", kTooLongTyped},
     "Bad record length",
     Redirected::kNothing,
     {},
     User::kRoot,
     "D533:000F",
     "KAVRO.DAT: a text of 127 characters for record 1, which holds 126"},
    {"NameTooLongTyped",
     Program::kConfig,
     ConfigFiles,
     {"z\r", kTooLongTyped},
     "Bad record length",
     Redirected::kNothing,
     {},
     User::kRoot,
     "C5DF:0029",
     "Kavro4.dat: a text of 127 characters for record 1, which holds 126"},
    {"DamagedMessageAtTheMenu",
     Program::kConfig,
     [](const Game& g) {
       ConfigFiles(g);
       g.Write("KAVRO.DAT", DamagedTextRecord(200));
     },
     {},
     "Bad record length",
     Redirected::kNothing,
     {},
     User::kRoot,
     "",
     kDamagedCause},
    {"DamagedMessageWithInputPiped",
     Program::kConfig,
     [](const Game& g) {
       ConfigFiles(g);
       g.Write("KAVRO.DAT", DamagedTextRecord(200));
     },
     {},
     "Bad record length",
     Redirected::kInput,
     {},
     User::kRoot,
     "",
     kDamagedCause},
    {"DamagedMessageWithOutputToAFile",
     Program::kConfig,
     [](const Game& g) {
       ConfigFiles(g);
       g.Write("KAVRO.DAT", DamagedTextRecord(200));
     },
     {},
     "Bad record length",
     Redirected::kOutput,
     {},
     User::kRoot,
     "",
     kDamagedCause},
    {"DiskFullAfterATypedMessage",
     Program::kConfig,
     [](const Game& g) {
       ConfigFiles(g);
       g.Write("KAVRO.DAT", "");
     },
     // The q typed ahead of the report is thrown away, not taken for the key.
     {"a\r", "Hello\rq"},
     "Disk full",
     Redirected::kNothing,
     {"size=64k,mode=0755", true},
     User::kRoot,
     "",
     "KAVRO.DAT: No space left on device"},
    {"PosterWithReadOnlyNewsFile",
     Program::kPoster,
     PosterFilesWithReadOnlyNews,
     {},
     "Path/File access error",
     Redirected::kNothing,
     {},
     User::kNobody,
     "",
     "lognow.txt: Permission denied"},
    // The screen on the terminal, standard error into a log: the report and
    // its key wait on the screen as ever, the log learns the file and why.
    {"PosterWithReadOnlyNewsFileAndErrorsToALog",
     Program::kPoster,
     PosterFilesWithReadOnlyNews,
     {},
     "Path/File access error",
     Redirected::kError,
     {},
     User::kNobody,
     "",
     "lognow.txt: Permission denied"},
    {"PosterFailingWithOutputToAFile",
     Program::kPoster,
     [](const Game& g) {
       PosterFiles(g);
       ::unlink(g.Of("Kavro3.dat").c_str());
       g.Directory("Kavro3.dat");
     },
     {},
     "Path/File access error",
     Redirected::kOutput,
     {},
     User::kRoot,
     "",
     "Kavro3.dat: Is a directory"},
};

void PrintTo(const TerminalFailure& c, std::ostream* os) { *os << c.name; }

// The report as the system draws it, and on the row under it the file and
// why in the words of standard error's line, without the program's name.
void ExpectCauseUnderTheReport(const TerminalScreen& screen, const std::string& report, const char* cause) {
  int row = 1;
  while (row < screen.rows() && screen.RowText(row).find(report) == std::string::npos) ++row;
  ASSERT_TRUE(screen.RowText(row).starts_with(report)) << screen.Text();
  EXPECT_EQ(screen.RowText(row + 1), cause) << screen.Text();
}

class TerminalFailureTest : public testing::TestWithParam<TerminalFailure> {};

TEST_P(TerminalFailureTest, WaitsForOneKeyOnlyWhenBothStreamsAreTheTerminal) {
  const TerminalFailure& c = GetParam();
  FaultPlace place;
  if (const std::string why = place.SetUp(c.disk, c.user); !why.empty()) SKIP_CASE(why);
  c.prepare(place.game());
  if (c.disk.full) {
    ASSERT_TRUE(place.FillUp());
  }
  const DirectorySnapshot before = test_support::DirectoryBytes(place.game().path);
  const std::string report =
      c.report + std::string(" in module ") + ModuleName(c.program) + " at address " + c.address;

  PtyOptions options{.directory = place.game().path};
  std::string typed;
  for (std::string_view k : c.keys) typed += k;
  if (c.redirected == Redirected::kInput) options.input = typed;
  const std::string output = place.scratch().PathOf("output");
  const std::string errors = place.scratch().PathOf("errors");
  PtySession s(NotingModes(place.scratch(), place.Command(c.program),
                           c.redirected == Redirected::kOutput  ? " > '" + output + "'"
                           : c.redirected == Redirected::kError ? " 2> '" + errors + "'"
                                                                : ""),
               options);
  if (c.redirected != Redirected::kInput) {
    for (std::string_view k : c.keys) {
      ASSERT_TRUE(s.WaitForInputWait());
      s.Send(k);
    }
  }

  const std::string name =
      std::string(ModuleName(c.program)).substr(0, c.program == Program::kPoster ? 5 : 8);
  if (c.redirected == Redirected::kNothing || c.redirected == Redirected::kError) {
    ASSERT_TRUE(s.WaitForText("Hit any key to return to system")) << s.screen().Text();
    ASSERT_TRUE(s.WaitForKeyWait());
    EXPECT_FALSE(s.exited()) << "ended without waiting for a key";
    ExpectCauseUnderTheReport(s.screen(), report, c.cause);
    s.Send("q");
  }
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_EQ(s.exitCode(), 1);
  if (c.redirected == Redirected::kOutput) {
    // The report in the file's one line end; the cause on the terminal,
    // which standard error still is.
    const std::optional<std::string> written = test_support::FileBytes(output);
    ASSERT_TRUE(written.has_value());
    EXPECT_NE(written->find("\n" + report), std::string::npos) << *written;
    EXPECT_TRUE(written->ends_with("\n")) << *written;
    EXPECT_EQ(written->find('\r'), std::string::npos) << *written;
    EXPECT_EQ(written->find("Hit any key"), std::string::npos);
    EXPECT_EQ(written->find('\x1b'), std::string::npos) << "escape sequences into a file";
    std::string shown = s.screen().Text();  // the line wraps at column 80
    std::erase(shown, '\n');
    EXPECT_NE(shown.find(name + ": " + c.cause + " - " + report), std::string::npos) << s.screen().Text();
  } else if (c.redirected == Redirected::kInput) {
    ExpectCauseUnderTheReport(s.screen(), report, c.cause);
    EXPECT_FALSE(s.screen().Contains("Hit any key"));
  } else if (c.redirected == Redirected::kError) {
    // A file: the line begins with the date and time.
    const std::optional<std::string> logged = test_support::FileBytes(errors);
    ASSERT_TRUE(logged.has_value());
    EXPECT_TRUE(test_support::BeginsWithLogDate(*logged)) << *logged;
    EXPECT_TRUE(test_support::Undated(*logged).starts_with(name + ": " + c.cause + " - " + report))
        << *logged;
    EXPECT_TRUE(logged->ends_with("\n")) << *logged;
    EXPECT_EQ(logged->find('\x1b'), std::string::npos) << "escape sequences into the log";
  }
  EXPECT_EQ(ForeignTerminalOutput(s.output()), "");
  ExpectModesRestored(s, place.scratch());
  EXPECT_TRUE(SameFiles(test_support::DirectoryBytes(place.game().path), before));
}

INSTANTIATE_TEST_SUITE_P(Faults, TerminalFailureTest, testing::ValuesIn(kFailures),
                         [](const testing::TestParamInfo<TerminalFailure>& info) { return info.param.name; });

// --- The cause under the report, in tmux --------------------------------

// What a sysop meets in tmux (a terminal of its own, read back with its
// colours): the report as the system draws it, in the terminal's own
// colours, and on the row under it the file and why, as standard error's
// line says it, then the key wait. KAVRO as the board's user with a news
// file it may not write; KAVROCFG as the board's user after a run as root
// left root's data files in the board's directory.
struct CauseInTmux {
  const char* name;
  Program program;
  std::function<void(const Game&)> prepare;
  std::vector<std::string> keys;  // for tmux send-keys, each once the program waits
  const char* report;
  const char* cause;
};

const CauseInTmux kCausesInTmux[] = {
    {"PosterWithReadOnlyNewsFile",
     Program::kPoster,
     PosterFilesWithReadOnlyNews,
     {},
     "Path/File access error",
     "lognow.txt: Permission denied"},
    {"KavrocfgWithRootsDataFiles",
     Program::kConfig,
     [](const Game& g) {
       ConfigFiles(g);  // root's, 0644
       test_support::GiveTo(g.path, test_support::kNobody);
     },
     {"a Enter", "Hello Enter"},
     "Path/File access error",
     "KAVRO.DAT: Permission denied (opened for reading only)"},
};

void PrintTo(const CauseInTmux& c, std::ostream* os) { *os << c.name; }

// A word for a shell's line, quoted.
std::string Quoted(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

class CauseInTmuxTest : public testing::TestWithParam<CauseInTmux> {};

TEST_P(CauseInTmuxTest, TheRowUnderTheReportNamesTheFileAndWhy) {
  const CauseInTmux& c = GetParam();
  if (std::system("command -v tmux >/dev/null") != 0) SKIP_CASE("tmux is not installed");
  FaultPlace place;
  if (const std::string why = place.SetUp({}, User::kNobody); !why.empty()) SKIP_CASE(why);
  c.prepare(place.game());
  const DirectorySnapshot before = test_support::DirectoryBytes(place.game().path);
  std::string command = "env LC_ALL=C.UTF-8 TERM=tmux-256color";
  for (const std::string& word : place.Command(c.program)) command += " " + Quoted(word);
  Tmux tmux;
  tmux.Run("new-session -d -x 80 -y 25 -c " + Quoted(place.game().path) + " " +
           Quoted(command + "; echo status $?; sleep 60"));
  for (const std::string& keys : c.keys) {
    ASSERT_TRUE(tmux.WaitForText(c.program == Program::kConfig && &keys == &c.keys.front()
                                     ? "Z) Enter your Name."
                                     : "Enter new Message now!"));
    tmux.Run("send-keys -t 0 " + keys);
  }
  ASSERT_TRUE(tmux.WaitForText("Hit any key to return to system")) << tmux.Run("capture-pane -p -t 0");
  const std::unique_ptr<TerminalScreen> shown = tmux.Shown(25, 80);
  int row = 1;
  const std::string report = c.report + std::string(" in module ") + ModuleName(c.program) + " at address ";
  while (row < 24 && !shown->RowText(row).starts_with(report)) ++row;
  ASSERT_TRUE(shown->RowText(row).starts_with(report)) << shown->Text();
  EXPECT_EQ(shown->RowText(row + 1), c.cause) << shown->Text();
  EXPECT_EQ(shown->RowText(row + 2), "") << shown->Text();
  EXPECT_EQ(shown->RowText(row + 3), "Hit any key to return to system") << shown->Text();
  // The text in the terminal's own colours (the cells behind it keep the
  // screen's black, as a PC's would).
  for (const int r : {row, row + 1}) {
    for (int column = 1; column <= static_cast<int>(shown->RowText(r).size()); ++column) {
      const TerminalCell cell = shown->At(r, column);
      EXPECT_TRUE(cell.fg == -1 && cell.bg == -1 && !cell.blink && !cell.bold)
          << "row " << r << ", column " << column << ": not the terminal's own colours";
    }
  }
  // A key typed during the report's short pause is dropped: again until
  // the wait takes one.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (tmux.Run("capture-pane -p -t 0").find("status ") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    tmux.Run("send-keys -t 0 q");
    ::usleep(200'000);
  }
  EXPECT_TRUE(tmux.WaitForText("status 1")) << tmux.Run("capture-pane -p -t 0");
  EXPECT_TRUE(SameFiles(test_support::DirectoryBytes(place.game().path), before));
}

INSTANTIATE_TEST_SUITE_P(Faults, CauseInTmuxTest, testing::ValuesIn(kCausesInTmux),
                         [](const testing::TestParamInfo<CauseInTmux>& info) { return info.param.name; });

// --- The report's key wait without anybody at the terminal -----------------

// A board started at boot inside screen or tmux, nobody at its terminal:
// KAVRO's report waits for a key for no longer than its half minute, then
// the run ends with status 1 and the terminal as it was, so that the
// start-up script's next line runs. KAVROCFG, which a person is using,
// waits for its key whatever the time. Both on a clock that runs twenty
// times as fast (libfaketime), so that the half minute passes in 1.5 s.
TEST(ReportKeyWaitTest, ThePostersEndsByItselfAndKavrocfgsWaitsForItsKey) {
  SKIP_UNDER_EMULATION("a clock that runs faster");
  const std::optional<std::string> library = FakeTimeLibrary();
  if (!library) SKIP_CASE("libfaketime (Debian package faketime) is not installed");
  constexpr int kSpeed = 20;
  constexpr auto kBound = std::chrono::milliseconds(30'000 / kSpeed);
  const std::vector<std::string> fast = FakeTimeEnvironment(*library, "+0 x" + std::to_string(kSpeed));
  for (const Program program : {Program::kPoster, Program::kConfig}) {
    SCOPED_TRACE(ModuleName(program));
    FaultPlace place;
    if (const std::string why = place.SetUp({}, User::kRoot); !why.empty()) SKIP_CASE(why);
    const Game& game = place.game();
    PosterFiles(game);
    ConfigFiles(game);
    // Neither can open its chance.
    ::unlink(game.Of("Kavro3.dat").c_str());
    game.Directory("Kavro3.dat");
    PtySession s(NotingModes(place.scratch(), place.Command(program)), {.directory = game.path, .env = fast});
    ASSERT_TRUE(s.WaitForText("Hit any key to return to system")) << s.screen().Text();
    const auto asked = std::chrono::steady_clock::now();
    if (program == Program::kPoster) {
      ASSERT_TRUE(s.WaitForExit(kBound * 4)) << "still waiting after twice its bound";
      const auto waited = std::chrono::steady_clock::now() - asked;
      EXPECT_GE(waited, kBound * 3 / 4) << "ended without waiting";
    } else {
      EXPECT_FALSE(s.WaitForExit(kBound * 2)) << "KAVROCFG gave up its wait for a key";
      ASSERT_TRUE(s.WaitForInputWait()) << "not waiting for a key, without a bound";
      s.Send("q");
      ASSERT_TRUE(s.WaitForExit());
    }
    EXPECT_EQ(s.exitCode(), 1);
    EXPECT_EQ(ForeignTerminalOutput(s.output()), "");
    ExpectModesRestored(s, place.scratch());
  }
}

// --- Ways out at every kind of prompt --------------------------------------

enum class Start {
  kFirst,    // an empty directory: the guide comes first
  kMenu,     // the guide read: the menu comes first
  kDamaged,  // a damaged message: the failure report waits for a key
};

struct Prompt {
  const char* name;
  Start start;
  std::vector<std::string_view> keys;  // each typed at a prompt, the last one left unfinished
  std::string_view shown;              // on the screen when the prompt waits
};

const Prompt kPrompts[] = {
    {"GuideQuestion", Start::kFirst, {}, "directory? (Y/N)?"},
    {"PressReturn", Start::kFirst, {"y\r"}, "Press Return?"},
    {"Menu", Start::kMenu, {}, "Z) Enter your Name."},
    {"MenuChoiceHalfTyped", Start::kMenu, {"a"}, "Z) Enter your Name."},
    {"Message", Start::kMenu, {"a\r", "Half a mes"}, "Half a mes"},
    {"Chance", Start::kMenu, {"q\r", "12"}, "Enter your Random Number!"},
    {"Name", Start::kMenu, {"z\r", "New Sys"}, "New Sys"},
    {"KeyAfterFailureReport", Start::kDamaged, {}, "Hit any key to return to system"},
};

enum class WayOut { kCtrlC, kHangUpSignal, kTerminate, kTerminalGone };

// Ends the program in the pty the given way.
void TakeWayOut(PtySession& s, WayOut way) {
  switch (way) {
    case WayOut::kCtrlC:
      s.Send(pty_keys::kCtrlC);
      break;
    case WayOut::kHangUpSignal:
      s.Signal(SIGHUP);
      break;
    case WayOut::kTerminate:
      s.Signal(SIGTERM);
      break;
    case WayOut::kTerminalGone:
      s.HangUp();
      break;
  }
}

struct WayOutCase {
  const char* name;
  WayOut way;
};

const WayOutCase kWaysOut[] = {
    {"CtrlC", WayOut::kCtrlC},
    {"Sighup", WayOut::kHangUpSignal},
    {"Sigterm", WayOut::kTerminate},
    {"TerminalGone", WayOut::kTerminalGone},
};

void PrintTo(const Prompt& p, std::ostream* os) { *os << p.name; }
void PrintTo(const WayOutCase& w, std::ostream* os) { *os << w.name; }

class WayOutTest : public testing::TestWithParam<std::tuple<Prompt, WayOutCase>> {};

TEST_P(WayOutTest, EndsWithNothingHalfWrittenAndTheModesAsBefore) {
  const auto& [prompt, way] = GetParam();
  FaultPlace place;
  if (const std::string why = place.SetUp({}, User::kRoot); !why.empty()) SKIP_CASE(why);
  const Game& game = place.game();
  if (prompt.start != Start::kFirst) ConfigFiles(game);
  if (prompt.start == Start::kDamaged) game.Write("KAVRO.DAT", DamagedTextRecord(200));
  DirectorySnapshot expected = test_support::DirectoryBytes(game.path);
  if (prompt.start == Start::kFirst) CreatedEmpty(expected);

  PtySession s(NotingModes(place.scratch(), place.Command(Program::kConfig)), {.directory = game.path});
  for (std::string_view k : prompt.keys) {
    ASSERT_TRUE(s.WaitForInputWait());
    s.Send(k);
  }
  ASSERT_TRUE(s.WaitForText(prompt.shown)) << s.screen().Text();
  ASSERT_TRUE(s.WaitForInputWait());
  TakeWayOut(s, way.way);
  ASSERT_TRUE(s.WaitForExit());
  // Whatever ends the wait after a failure report, the run failed.
  EXPECT_EQ(s.exitCode(), prompt.start == Start::kDamaged ? 1 : 0);
  EXPECT_EQ(s.termSignal(), 0);
  // Ctrl+C breaks a typed line; for the key wait it is just a key.
  if (way.way == WayOut::kCtrlC && prompt.start != Start::kDamaged) {
    EXPECT_TRUE(s.screen().Contains("*Break*")) << s.screen().Text();
  }
  EXPECT_TRUE(SameFiles(test_support::DirectoryBytes(game.path), expected));
  EXPECT_EQ(ForeignTerminalOutput(s.output()), "");
  // A terminal that has gone cannot be asked for its modes.
  if (way.way != WayOut::kTerminalGone) ExpectModesRestored(s, place.scratch());
}

INSTANTIATE_TEST_SUITE_P(Faults, WayOutTest,
                         testing::Combine(testing::ValuesIn(kPrompts), testing::ValuesIn(kWaysOut)),
                         [](const testing::TestParamInfo<WayOutTest::ParamType>& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

// --- The poster waiting for another program's lock -------------------------

// Another program holds the news file while the poster has an entry to
// write: Ctrl+C, a hang-up or termination signal, or the terminal going
// away ends it during the wait at once, before the wait could end in the
// failure report, with nothing written and the terminal as before.
struct LockWaitCase {
  const char* name;
  WayOut way;
  // How the poster's streams stand: both the terminal; input piped (a
  // Ctrl+C then comes as a signal from the terminal); output into a file
  // (the text goes there, Ctrl+C from the terminal as a signal).
  Redirected redirected = Redirected::kNothing;
};

const LockWaitCase kLockWaits[] = {
    {"CtrlC", WayOut::kCtrlC},
    {"Sighup", WayOut::kHangUpSignal},
    {"Sigterm", WayOut::kTerminate},
    {"TerminalGone", WayOut::kTerminalGone},
    {"CtrlCWithInputPiped", WayOut::kCtrlC, Redirected::kInput},
    {"SigtermWithInputPiped", WayOut::kTerminate, Redirected::kInput},
    {"CtrlCWithOutputToAFile", WayOut::kCtrlC, Redirected::kOutput},
};

void PrintTo(const LockWaitCase& c, std::ostream* os) { *os << c.name; }

class PosterLockWaitTest : public testing::TestWithParam<LockWaitCase> {};

TEST_P(PosterLockWaitTest, EndsAtOnceWithNothingWritten) {
  const LockWaitCase& c = GetParam();
  FaultPlace place;
  if (const std::string why = place.SetUp({}, User::kRoot); !why.empty()) SKIP_CASE(why);
  const Game& game = place.game();
  PosterFiles(game);
  const DirectorySnapshot before = test_support::DirectoryBytes(game.path);
  test_support::LockHeldElsewhere other(game.Of("lognow.txt"));
  ASSERT_TRUE(other.held());

  PtyOptions options{.directory = game.path};
  if (c.redirected == Redirected::kInput) options.input.emplace();
  const std::string output = place.scratch().PathOf("output");
  PtySession s(NotingModes(place.scratch(), place.Command(Program::kPoster),
                           c.redirected == Redirected::kOutput ? " > '" + output + "'" : ""),
               options);
  // The screen is shown when the wait begins.
  const auto shown = [&](std::string_view text) {
    if (c.redirected != Redirected::kOutput) return s.WaitForText(text, 5s);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (test_support::FileBytes(output).value_or("").find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      s.Pump();
      ::usleep(5'000);
    }
    return true;
  };
  ASSERT_TRUE(shown(poster_test::HitLine())) << s.screen().Text();
  TakeWayOut(s, c.way);
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_EQ(s.exitCode(), 0);
  EXPECT_EQ(s.termSignal(), 0);
  const std::string written =
      c.redirected == Redirected::kOutput ? test_support::FileBytes(output).value_or("") : s.screen().Text();
  // Had the wait gone on to its end, the report would be there.
  EXPECT_EQ(written.find("Permission denied"), std::string::npos) << written;
  EXPECT_EQ(written.find("ATTENTION"), std::string::npos) << written;
  if (c.way == WayOut::kCtrlC) {
    EXPECT_NE(written.find("*Break*"), std::string::npos) << written;
  }
  other.Release();
  EXPECT_TRUE(SameFiles(test_support::DirectoryBytes(game.path), before));
  EXPECT_EQ(ForeignTerminalOutput(s.output()), "");
  if (c.way != WayOut::kTerminalGone) ExpectModesRestored(s, place.scratch());
}

INSTANTIATE_TEST_SUITE_P(Faults, PosterLockWaitTest, testing::ValuesIn(kLockWaits),
                         [](const testing::TestParamInfo<LockWaitCase>& info) { return info.param.name; });

// --- A storm of keys -------------------------------------------------------

// What terminals send for keys, the editor's own and others it must
// swallow: function keys, keypad, mouse reports, a focus report.
constexpr std::string_view kKnownSequences[] = {
    pty_keys::kUp,
    pty_keys::kDown,
    pty_keys::kRight,
    pty_keys::kLeft,
    "\x1bOA",
    "\x1bOD",
    pty_keys::kHome,
    pty_keys::kEnd,
    "\x1b[1~",
    "\x1b[4~",
    "\x1b[7~",
    "\x1b[8~",
    pty_keys::kInsert,
    pty_keys::kDelete,
    pty_keys::kCtrlLeft,
    pty_keys::kCtrlRight,
    "\x1b[5D",
    "\x1bOd",
    pty_keys::kCtrlEnd,
    "\x1b[8^",
    "\x1bOM",
    "\x1b[[A",
    "\x1b[11~",
    "\x1b[24~",
    "\x1bOP",
    "\x1b[5~",
    "\x1b[6~",
    "\x1b[1;2A",
    "\x1b[M !!",
    "\x1b[<0;3;4M",
    "\x1b[I",
    "\x1b[O",
    pty_keys::kEscape,
    pty_keys::kEnter,
    "\r\n",
    pty_keys::kBackspace,
    "\b",
    pty_keys::kTab,
    pty_keys::kCtrlK,
    "\x0c",
    "\xc3\xa9",
    "\xe2\x96\x88",
    "\xf0\x9f\x98\x80",
    "\xff",
    "\xc3",
    "\x1b\x1b",
    "\x1b[",
    "\x1b[99999999999999999999999999999999999Z",
};

// Every record the files hold is one the programs can read.
testing::AssertionResult RecordsValid(const Game& game) {
  for (const char* name : {"KAVRO.DAT", "Kavro2.Dat", "Kavro4.dat"}) {
    const std::optional<std::string> file = test_support::FileBytes(game.Of(name));
    if (!file) return testing::AssertionFailure() << name << " is gone";
    const size_t records = std::string_view(name) == "KAVRO.DAT" ? 7 : 1;
    if (file->size() > records * kRecordLength) {
      return testing::AssertionFailure() << name << " holds " << file->size() << " bytes";
    }
    for (size_t r = 0; r * kRecordLength + 2 <= file->size(); ++r) {
      const auto* bytes = reinterpret_cast<const unsigned char*>(file->data() + r * kRecordLength);
      const unsigned length = bytes[0] | bytes[1] << 8;
      if (length > 126)
        return testing::AssertionFailure() << name << " record " << r + 1 << " has length " << length;
    }
  }
  const std::optional<std::string> chance = test_support::FileBytes(game.Of("Kavro3.dat"));
  if (!chance || (chance->size() != 0 && chance->size() != 4)) {
    return testing::AssertionFailure() << "Kavro3.dat holds " << (chance ? chance->size() : 0) << " bytes";
  }
  return testing::AssertionSuccess();
}

TEST(KeyStormTest, RandomKeysLeaveValidRecordsAndOnlyKnownSequencesReachTheTerminal) {
  FaultPlace place;
  if (const std::string why = place.SetUp({}, User::kRoot); !why.empty()) SKIP_CASE(why);
  const Game& game = place.game();
  ConfigFiles(game);

  // A new storm each time; KAVRO_STORM_SEED repeats one.
  const char* given = std::getenv("KAVRO_STORM_SEED");
  const unsigned seed = given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10))
                              : static_cast<unsigned>(std::random_device{}());
  std::printf("storm seed %u (KAVRO_STORM_SEED=%u repeats it)\n", seed, seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);

  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  int runs = 0;
  size_t total = 0;
  while (std::chrono::steady_clock::now() < end) {
    ++runs;
    SCOPED_TRACE("run " + std::to_string(runs));
    PtySession s(NotingModes(place.scratch(), place.Command(Program::kConfig)), {.directory = game.path});
    // Not before the program has the terminal: until then the terminal
    // itself would echo what is typed.
    ASSERT_TRUE(s.WaitForInputWait());
    std::string typed;
    while (std::chrono::steady_clock::now() < end) {
      std::string chunk;
      const int pick = static_cast<int>(random() % 100);
      if (pick < 15) {
        // A menu command, or now and then the exit, which starts a new run.
        chunk = pick == 0 ? "x\r" : std::string(1, "abcdefgqzhABCDEFGQZH"[random() % 20]) + "\r";
      } else if (pick < 50) {
        chunk = kKnownSequences[random() % std::size(kKnownSequences)];
      } else if (pick < 80) {
        // Letters, digits and the characters that matter to the fields.
        for (int n = 1 + static_cast<int>(random() % 6); n > 0; --n) {
          chunk.push_back("aAbBqQzZhHgGnN0123456789 ,\".eE-+"[random() % 31]);
        }
      } else {
        // Any bytes but Ctrl+C, which would end the run at once.
        for (int n = 1 + static_cast<int>(random() % 8); n > 0; --n) {
          char b;
          do b = static_cast<char>(random() % 256);
          while (b == '\x03');
          chunk.push_back(b);
        }
      }
      typed += chunk;
      total += chunk.size();
      s.Send(chunk);
      // After a line, the program is let catch up: a redrawn menu plays its
      // tones, and a backlog of lines would outlast the storm.
      const bool line = chunk.find_first_of("\r\n") != std::string::npos;
      if (line && !s.WaitForInputWait(std::chrono::seconds(5))) break;
      if (s.WaitForExit(std::chrono::milliseconds(1))) break;
    }
    if (!s.exited() && s.WaitForInputWait()) s.Signal(SIGTERM);
    ASSERT_TRUE(s.WaitForExit()) << "typed: " << testing::PrintToString(typed);
    EXPECT_EQ(s.exitCode(), 0) << "typed: " << testing::PrintToString(typed);
    EXPECT_EQ(s.termSignal(), 0);
    EXPECT_EQ(ForeignTerminalOutput(s.output()), "") << "typed: " << testing::PrintToString(typed);
    ExpectModesRestored(s, place.scratch());
    ASSERT_TRUE(RecordsValid(game)) << "typed: " << testing::PrintToString(typed);
    if (testing::Test::HasFailure()) break;
  }
  std::printf("%d runs of KAVROCFG in the storm, %zu bytes typed\n", runs, total);
}

}  // namespace
