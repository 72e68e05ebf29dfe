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
}

// Standard error's line: whatever of the file, the system's reason and the
// rule is known, then the report as one line.
TEST(FailureDiagnostic, NamesWhatIsKnownOfTheCauseBeforeTheReport) {
  struct Case {
    FailureCause cause;
    const char* line;
  };
  const Case cases[] = {
      {{"lognow.txt", "Resource temporarily unavailable", "held by another program's lock for 2 s"},
       "KAVRO: lognow.txt: Resource temporarily unavailable (held by another program's lock for 2 s) - "
       "Permission denied in module KAVRO    at address 535B:0041\n"},
      {{"lognow.txt", "Read-only file system", ""},
       "KAVRO: lognow.txt: Read-only file system - Permission denied in module KAVRO    at address "
       "535B:0041\n"},
      {{"KAVRO.DAT", "", "record 2 gives a length of 300, above 126: a damaged record"},
       "KAVRO: KAVRO.DAT: record 2 gives a length of 300, above 126: a damaged record - "
       "Permission denied in module KAVRO    at address 535B:0041\n"},
      {{}, "KAVRO: Permission denied in module KAVRO    at address 535B:0041\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FailureDiagnostic(kKavro, {"Permission denied", "535B:0041", c.cause}), c.line);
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

// Without a key to ask for the report is all: no prompt, no wait; every
// file is closed before the screen is given back and the report written.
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
  EXPECT_EQ(WithoutAddress(out.Take()), "\r\nBad record length in module KAVROCFG at address XXXX:XXXX\r\n");
  EXPECT_EQ(backEnd.steps, (std::vector<std::string>{"screen released", "left"}));
  EXPECT_EQ(backEnd.shown.presented.RowText(1).substr(0, 24), "drawn before the failure");
}

// On a keyboard's screen the report asks for a key, after a short pause,
// once the screen is given back; the rest is given back after the key.
TEST(RunOn, AskingForAKeyItWaitsAfterTheReport) {
  ScratchDir dir;
  FakeBackEnd backEnd({.scripted = false, .asksForKey = true});
  FailingBody body;
  bool closedBeforeTheWait = false;
  std::int64_t waitedAt = 0;
  backEnd.onStep = [&](const std::string& step) {
    if (step != "key") return;
    closedBeforeTheWait = body.AllClosed();
    waitedAt = backEnd.clock.now;
    [[maybe_unused]] const ssize_t n = ::write(STDOUT_FILENO, "<key>", 5);
  };
  const std::int64_t start = backEnd.clock.now;
  CapturedStdout out;
  EXPECT_EQ(RunOn(backEnd, backEnd.clock, kKavro, std::ref(body)), 1);
  EXPECT_EQ(WithoutAddress(out.Take()),
            "\r\nBad record length in module KAVRO    at address XXXX:XXXX\r\n"
            "\r\nHit any key to return to system<key>\r\n");
  EXPECT_TRUE(closedBeforeTheWait);
  EXPECT_EQ(backEnd.steps, (std::vector<std::string>{"screen released", "key", "left"}));
  EXPECT_GE(waitedAt - start, 500'000) << "a key on its way is not the answer";
}

// Standard error is another file than the screen's: it gets the report as
// one line, after the file and the rule that refused; the status is 1
// either way, so that a scheduler sees the failure.
TEST(RunOn, WithOutputRedirectedTheReportGoesToStandardErrorToo) {
  for (const bool redirected : {true, false}) {
    SCOPED_TRACE(redirected ? "output redirected" : "output on a terminal");
    ScratchDir dir;
    FakeBackEnd backEnd({.scripted = false, .reportsOnStandardError = redirected});
    FailingBody body;
    CapturedStdout out;
    CapturedStderr errors;
    EXPECT_EQ(RunOn(backEnd, backEnd.clock, kKavro, std::ref(body)), 1);
    EXPECT_EQ(WithoutAddress(out.Take()),
              "\r\nBad record length in module KAVRO    at address XXXX:XXXX\r\n");
    EXPECT_EQ(WithoutAddress(errors.Take()),
              redirected ? "KAVRO: KAVRO.DAT: a text of 127 characters for record 1, which holds 126 - "
                           "Bad record length in module KAVRO    at address XXXX:XXXX\n"
                         : "");
  }
}

// A scripted answer refused: the screen shown and everything given back,
// then one line on standard error naming the input line and the reason,
// status 1, no report.
TEST(RunOn, ARefusedAnswerEndsWithItsLineOnStandardErrorAndStatus1) {
  ScratchDir dir;
  FakeBackEnd backEnd({.scripted = true, .reportsOnStandardError = true});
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
  EXPECT_EQ(
      errors.Take(),
      "<screen released><left>KAVROCFG: input line 2: Redo from start (a text that holds a comma must be "
      "typed inside double quotes)\n<left>");
  EXPECT_FALSE(backEnd.typed.Exhausted()) << "nothing after the refused line is read";
  EXPECT_EQ(backEnd.shown.presented.RowText(4).substr(0, 15), "Redo from start") << "shown at the end";
}

// A quiet end gives everything back once, then writes the lines the screen
// kept for below it.
TEST(RunOn, AProgramExitOrANormalEndWritesNoReport) {
  for (const bool exits : {false, true}) {
    SCOPED_TRACE(exits ? "ProgramExit" : "normal end");
    FakeBackEnd backEnd({.scripted = false, .asksForKey = true});
    CapturedStdout out;
    EXPECT_EQ(RunOn(backEnd, backEnd.clock, kKavrocfg,
                    [&](TextConsole& console) {
                      EXPECT_FALSE(console.scripted());
                      console.WriteLine("the last screen");
                      console.WriteLogLine("KAVRO: an entry", true);
                      if (exits) throw ProgramExit{};
                    }),
              0);
    EXPECT_EQ(out.Take(), "");
    EXPECT_EQ(backEnd.steps, (std::vector<std::string>{"left", "below: KAVRO: an entry"}));
    EXPECT_EQ(backEnd.shown.presented.RowText(1).substr(0, 15), "the last screen") << "shown at the end";
  }
}

}  // namespace
