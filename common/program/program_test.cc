#include "common/program/program.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/console/program_exit.h"
#include "common/files/record_file.h"
#include "common/plain/fd_io.h"
#include "tests/support/captured_output.h"
#include "tests/support/failures.h"
#include "tests/support/fake_back_end.h"
#include "tests/support/fake_console_io.h"
#include "tests/support/file_bytes.h"
#include "tests/support/records.h"
#include "tests/support/scratch_dir.h"

namespace {

using namespace test_support;

constexpr ProgramDescription kKavrocfg = {.name = "KAVROCFG", .moduleName = "KAVROCFG"};
constexpr ProgramDescription kKavro = {.name = "KAVRO", .moduleName = "KAVRO"};

// The line end of the system's text files, as a log there has it.
#ifdef _WIN32
constexpr std::string_view kLogLineEnd = "\r\n";
#else
constexpr std::string_view kLogLineEnd = "\n";
#endif

TEST(FailureReport, IsExactlyItsPiecesForEitherProgram) {
  const struct {
    const char* module;
    const char* message;
    const char* report;
  } cases[] = {
      // The message stands as given, whichever it is: one row for each
      // program, not one for each message.
      {"KAVROCFG", "Bad record length", "\r\nBad record length in module KAVROCFG at address 1234:00AB\r\n"},
      {"KAVRO", "Path/File access error",
       "\r\nPath/File access error in module KAVRO    at address 1234:00AB\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.module + std::string("/") + c.message);
    EXPECT_EQ(FailureReport(c.module, {c.message, "1234:00AB", {}}), c.report);
  }
  // In plain output its line ends are the output's.
  EXPECT_EQ(FailureReport("KAVRO", {"Disk full", "0001:0002", {}}, "\n"),
            "\nDisk full in module KAVRO    at address 0001:0002\n");
}

// What a sysop can act on, whatever of it is known; standard error's line
// puts it before the report as one line.
TEST(FailureDiagnostic, NamesWhatIsKnownOfTheCauseBeforeTheReport) {
  struct Case {
    FailureCause cause;
    const char* text;
  };
  const Case cases[] = {
      {{"lognow.txt", "Resource temporarily unavailable", "held by another program's lock for 2 s"},
       "lognow.txt: Resource temporarily unavailable (held by another program's lock for 2 s)"},
      {{"lognow.txt", "Read-only file system", ""}, "lognow.txt: Read-only file system"},
      {{"KAVRO.DAT", "", "record 2 gives a length of 300, above 126: a damaged record"},
       "KAVRO.DAT: record 2 gives a length of 300, above 126: a damaged record"},
      {{"", "No space left on device", ""}, "No space left on device"},
      // A name from outside, its control bytes shown escaped.
      {{"news\x1b[31m.txt", "Permission denied", ""}, "news\\033[31m.txt: Permission denied"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FailureCauseText(c.cause), c.text);
    const std::string report = "Permission denied in module KAVRO    at address 535B:0041";
    EXPECT_EQ(
        FailureDiagnostic(kKavro, {"Permission denied", "535B:0041", c.cause}),
        "KAVRO: " + (*c.text != '\0' ? c.text + std::string(" - ") : "") + report + std::string(kLogLineEnd));
  }
}

TEST(FailureReport, AShortModuleNameIsFilledToEightCharacters) {
  EXPECT_EQ(FailureReport("KAVRO", {"Disk full", "0001:0002", {}}),
            "\r\nDisk full in module KAVRO    at address 0001:0002\r\n");
}

// A body that opens two data files and then fails, as a program's main
// routine does; it notes how many descriptors were open before and while
// it ran.
struct FailingBody {
  int before = -1;
  int during = -1;
  void operator()(TextConsole& console) {
    before = OpenDescriptorCount();
    RecordFile messages = OpenRecordFile("KAVRO.DAT");
    RecordFile chance = OpenRecordFile("Kavro3.dat");
    during = OpenDescriptorCount();
    console.WriteLine("drawn before the failure");
    messages.WriteTextRecord(1, std::string(127, 'x'));
  }
  bool AllClosed() const { return during == before + 2 && OpenDescriptorCount() == before; }
};

constexpr const char* kTooLongCause = "KAVRO.DAT: a text of 127 characters for record 1, which holds 126";

// Lines of text without a key to ask for: the report is all, in the
// output's line ends; no prompt, no wait; every file is closed before the
// screen is given back and the report written.
TEST(RunOn, NotAskingForAKeyItReportsAfterClosingEveryFile) {
  ScratchDir dir;
  FakeBackEnd backEnd;
  FailingBody body;
  backEnd.onStep = [&](const std::string& step) {
    if (step == "screen released") {
      EXPECT_TRUE(body.AllClosed()) << "files closed first";
    }
  };
  CapturedStdout out;
  EXPECT_EQ(RunOn(backEnd, backEnd.clock, kKavrocfg, std::ref(body)), 1);
  EXPECT_EQ(WithoutAddress(out.Take()), std::string(kLogLineEnd) +
                                            "Bad record length in module KAVROCFG at address XXXX:XXXX" +
                                            std::string(kLogLineEnd));
  EXPECT_EQ(backEnd.steps, (std::vector<std::string>{"screen released", "left"}));
  EXPECT_EQ(backEnd.shown.presented.RowText(1).substr(0, 24), "drawn before the failure");
}

// On a screen the report is drawn as the system has always drawn it, and
// the row under it names the file and why, in the words of standard
// error's line; on a keyboard's screen it then asks for a key, after a
// short pause, once the screen is given back: until a key comes for a
// program that a person uses, for at most its bound (counted from the
// prompt) for one that says so. The rest is given back after the key.
TEST(RunOn, OnAScreenTheCauseStandsUnderTheReportAndTheKeyIsWaitedFor) {
  constexpr ProgramDescription kBounded = {
      .name = "KAVRO", .moduleName = "KAVRO", .reportKeyWaitSeconds = 30};
  for (const ProgramDescription* program : {&kKavro, &kBounded}) {
    SCOPED_TRACE(program->reportKeyWaitSeconds ? "bounded" : "unbounded");
    ScratchDir dir;
    FakeBackEnd backEnd({.scripted = false, .asksForKey = true, .report = BackEnd::Streams::Report::kScreen});
    FailingBody body;
    bool closedBeforeTheWait = false;
    std::int64_t waitedAt = 0;
    backEnd.onStep = [&](const std::string& step) {
      if (step.starts_with("under the report: ")) WriteAll(STDOUT_FILENO, "<" + step.substr(18) + ">");
      if (!step.starts_with("key")) return;
      closedBeforeTheWait = body.AllClosed();
      waitedAt = backEnd.clock.now;
      WriteAll(STDOUT_FILENO, "<key>");
    };
    const std::int64_t start = backEnd.clock.now;
    CapturedStdout out;
    EXPECT_EQ(RunOn(backEnd, backEnd.clock, *program, std::ref(body)), 1);
    EXPECT_EQ(WithoutAddress(out.Take()),
              "\r\nBad record length in module KAVRO    at address XXXX:XXXX\r\n<" +
                  std::string(kTooLongCause) + ">\r\nHit any key to return to system<key>\r\n");
    EXPECT_TRUE(closedBeforeTheWait);
    EXPECT_EQ(backEnd.steps, (std::vector<std::string>{
                                 "screen released", "under the report: " + std::string(kTooLongCause),
                                 program->reportKeyWaitSeconds ? "key within 29500000 us" : "key", "left"}));
    EXPECT_GE(waitedAt - start, 500'000) << "a key on its way is not the answer";
  }
}

// A failure without a known cause leaves no row of its own under the report.
TEST(RunOn, OnAScreenACauseThatIsNotKnownAddsNoRow) {
  FakeBackEnd backEnd({.scripted = false, .report = BackEnd::Streams::Report::kScreen});
  CapturedStdout out;
  EXPECT_EQ(RunOn(backEnd, backEnd.clock, kKavro, [](TextConsole&) { FatalError("Disk full", {}); }), 1);
  EXPECT_EQ(WithoutAddress(out.Take()), "\r\nDisk full in module KAVRO    at address XXXX:XXXX\r\n");
  EXPECT_EQ(backEnd.steps, (std::vector<std::string>{"screen released", "left"}));
}

// Standard error, another place than the screen or the report's lines,
// gets the failure's one line: the file and the rule that refused, then
// the report; where it is a file, the date and time first. Where it is the
// same place as standard output (2>&1, a journal), that line stands there
// once, in the report's place. The status is 1 every way, so that a
// scheduler sees the failure.
TEST(RunOn, StandardErrorGetsTheFailuresLineOnceWhereverItGoes) {
  using Report = BackEnd::Streams::Report;
  const std::string report = "Bad record length in module KAVRO    at address XXXX:XXXX";
  const std::string line = "KAVRO: " + std::string(kTooLongCause) + " - " + report + std::string(kLogLineEnd);
  struct Case {
    const char* name;
    BackEnd::Streams streams;
    std::string output;
    std::string errors;
  };
  const Case cases[] = {
      {"lines, standard error elsewhere",
       {.scripted = false, .report = Report::kLines, .reportsOnStandardError = true},
       std::string(kLogLineEnd) + report + std::string(kLogLineEnd),
       line},
      {"lines, standard error a file",
       {.scripted = false, .report = Report::kLines, .reportsOnStandardError = true, .datesErrorLines = true},
       std::string(kLogLineEnd) + report + std::string(kLogLineEnd),
       "2026-01-01 12:00:00 " + line},
      {"one place for both", {.scripted = false, .report = Report::kLeftToStandardError}, "", line},
      {"one file for both",
       {.scripted = false, .report = Report::kLeftToStandardError, .datesErrorLines = true},
       "",
       "2026-01-01 12:00:00 " + line},
      {"a screen, standard error the same terminal",
       {.scripted = false, .report = Report::kScreen},
       "\r\n" + report + "\r\n",
       ""},
      {"a screen, standard error a log",
       {.scripted = false,
        .report = Report::kScreen,
        .reportsOnStandardError = true,
        .datesErrorLines = true},
       "\r\n" + report + "\r\n",
       "2026-01-01 12:00:00 " + line},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    FakeBackEnd backEnd(c.streams);
    FailingBody body;
    CapturedStdout out;
    CapturedStderr errors;
    EXPECT_EQ(RunOn(backEnd, backEnd.clock, kKavro, std::ref(body)), 1);
    EXPECT_EQ(WithoutAddress(out.Take()), c.output);
    EXPECT_EQ(WithoutAddress(errors.Take()), c.errors);
  }
}

// A scripted answer refused: the screen shown and everything given back,
// then one line on standard error naming the input line and the reason
// (dated, where standard error is a file), status 1, no report.
TEST(RunOn, ARefusedAnswerEndsWithItsLineOnStandardErrorAndStatus1) {
  for (const bool file : {false, true}) {
    SCOPED_TRACE(file ? "standard error a file" : "standard error a pipe");
    ScratchDir dir;
    FakeBackEnd backEnd({.scripted = true, .reportsOnStandardError = true, .datesErrorLines = file});
    backEnd.typed.Type("a\nGold, gems and glory\nnever read\n");
    backEnd.onStep = [&](const std::string& step) { WriteAll(STDERR_FILENO, "<" + step + ">"); };
    CapturedStdout out;
    CapturedStderr errors;
    const int status = RunOn(backEnd, backEnd.clock, kKavrocfg, [](TextConsole& console) {
      EXPECT_TRUE(console.scripted()) << "the back end's answers are a script's";
      console.ReadText("");
      console.ReadText("");
      console.ReadText("");
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out.Take(), "");
    EXPECT_EQ(errors.Take(), std::string("<screen released><left>") + (file ? "2026-01-01 12:00:00 " : "") +
                                 "KAVROCFG: input line 2: Redo from start (a text that holds a comma must be "
                                 "typed inside double quotes)" +
                                 std::string(kLogLineEnd) + "<left>");
    EXPECT_FALSE(backEnd.typed.Exhausted()) << "nothing after the refused line is read";
    EXPECT_EQ(backEnd.shown.presented.RowText(4).substr(0, 15), "Redo from start") << "shown at the end";
  }
}

// A quiet end gives everything back once, then writes the lines for the
// log that the screen kept for below it, the run's outcome among them.
TEST(RunOn, AProgramExitOrANormalEndWritesNoReport) {
  for (const bool exits : {false, true}) {
    SCOPED_TRACE(exits ? "ProgramExit" : "normal end");
    FakeBackEnd backEnd({.scripted = false, .asksForKey = true});
    CapturedStdout out;
    EXPECT_EQ(RunOn(backEnd, backEnd.clock, kKavrocfg,
                    [&](TextConsole& console) {
                      EXPECT_FALSE(console.scripted());
                      console.WriteLine("the last screen");
                      console.WriteLogLine("KAVRO: posted message A to lognow.txt in ", "/games/lord");
                      if (exits) throw ProgramExit{};
                    }),
              0);
    EXPECT_EQ(out.Take(), "");
    EXPECT_EQ(backEnd.steps, (std::vector<std::string>{
                                 "left", "below: KAVRO: posted message A to lognow.txt in /games/lord"}));
    EXPECT_EQ(backEnd.shown.presented.RowText(1).substr(0, 15), "the last screen") << "shown at the end";
  }
}

}  // namespace
