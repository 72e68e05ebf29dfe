// The run every program has, whatever the system: the command line taken,
// the body run on the system's back end, and the one way every program
// ends: the failure report and its key wait, a refused answer's line, the
// exit status.

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>

#include "common/console/program_exit.h"
#include "common/console/shown_text.h"
#include "common/plain/fd_io.h"
#include "common/plain/line_end.h"
#include "common/program/output_failure.h"
#include "common/program/program.h"
#include "common/program/steady_clock.h"

namespace {

constexpr std::size_t kModuleNameLength = 8;
// Before the wait for a key after a failure report, so that a key already
// on its way is not taken for the answer.
constexpr std::int64_t kReportPauseMicros = 500'000;

// Every line of the way out goes through these two, straight to the
// descriptor: the report must not wait in a buffer that the end of the
// program might never flush.
void WriteReport(std::string_view text) { WriteAll(STDOUT_FILENO, text); }
void WriteError(std::string_view text) { WriteAll(STDERR_FILENO, text); }

}  // namespace

std::string FailureReport(std::string_view moduleName, const Failure& failure, std::string_view lineEnd) {
  std::string name(moduleName.substr(0, kModuleNameLength));
  name.resize(kModuleNameLength, ' ');
  std::string report(lineEnd);
  report += failure.message;
  report += " in ";
  report += "module ";
  report += name;
  report += " at address ";
  report += failure.address;
  report += lineEnd;
  return report;
}

std::string FailureCauseText(const FailureCause& cause) {
  std::string text;
  if (!cause.file.empty()) text = ShownText(cause.file);
  std::string why = ShownText(cause.reason);
  if (!cause.rule.empty()) why += why.empty() ? ShownText(cause.rule) : " (" + ShownText(cause.rule) + ")";
  if (!why.empty()) text += text.empty() ? why : ": " + why;
  return text;
}

std::string FailureDiagnostic(const ProgramDescription& program, const Failure& failure) {
  std::string line(program.name);
  line += ": ";
  if (const std::string cause = FailureCauseText(failure.cause); !cause.empty()) line += cause + " - ";
  line += FailureReport(program.moduleName, failure, "");
  line += kLineEnd;
  return line;
}

std::string RefusedAnswerMessage(std::string_view programName, const RefusedAnswer& refused) {
  return std::string(programName) + ": input line " + std::to_string(refused.line) + ": " + refused.answer +
         " (" + refused.reason + ")" + std::string(kLineEnd);
}

namespace {

// How the body ended, when not quietly.
struct Ending {
  std::optional<Failure> failure;
  std::optional<RefusedAnswer> refused;
};

Ending RunCatching(TextConsole& console, const std::function<void(TextConsole&)>& body) {
  Ending ending;
  try {
    body(console);
  } catch (const ProgramExit&) {
  } catch (const RefusedAnswer& refused) {
    ending.refused = refused;
  } catch (const Failure& failure) {
    ending.failure = failure;
  }
  return ending;
}

// A line of standard error's own, dated where it goes into a file.
void WriteErrorLine(const BackEnd& backEnd, Clock& clock, const std::string& line) {
  WriteError(backEnd.streams().datesErrorLines ? clock.LocalDateAndTime() + " " + line : line);
}

int EndAfterRefusal(BackEnd& backEnd, TextConsole& console, Clock& clock, const ProgramDescription& program,
                    const RefusedAnswer& refused) {
  console.Present();
  backEnd.ReleaseScreen();
  // Standard error may be the same terminal: its line gets the terminal's
  // own line ends, and the shell's next line a row of its own.
  backEnd.Leave();
  WriteErrorLine(backEnd, clock, RefusedAnswerMessage(program.name, refused));
  return kRefusedAnswerStatus;
}

// The report where standard output takes it, and the failure's one line
// where it goes.
void WriteFailureReport(BackEnd& backEnd, Clock& clock, const ProgramDescription& program,
                        const Failure& failure) {
  using Report = BackEnd::Streams::Report;
  const BackEnd::Streams& streams = backEnd.streams();
  switch (streams.report) {
    case Report::kScreen:
      WriteReport(FailureReport(program.moduleName, failure));
      // What a sysop can fix, right under what the system says.
      if (const std::string cause = FailureCauseText(failure.cause); !cause.empty()) {
        backEnd.WriteUnderTheReport(cause);
      }
      break;
    case Report::kLines:
      WriteReport(FailureReport(program.moduleName, failure, kLineEnd));
      break;
    case Report::kLeftToStandardError:
      break;
  }
  if (streams.reportsOnStandardError || streams.report == Report::kLeftToStandardError) {
    WriteErrorLine(backEnd, clock, FailureDiagnostic(program, failure));
  }
}

int EndAfterFailure(BackEnd& backEnd, TextConsole& console, Clock& clock, const ProgramDescription& program,
                    const Failure& failure) {
  // The report follows what the user last saw.
  console.Present();
  backEnd.ReleaseScreen();
  WriteFailureReport(backEnd, clock, program, failure);
  if (backEnd.streams().asksForKey) {
    WriteReport("\r\n");
    WriteReport("Hit any key to return to system");
    clock.SleepUntilMicros(clock.NowMicros() + kReportPauseMicros);
    // The program's bound counts from the prompt, its pause included.
    std::optional<std::int64_t> wait;
    if (program.reportKeyWaitSeconds) {
      wait = std::max<std::int64_t>(
          0, *program.reportKeyWaitSeconds * std::int64_t{1'000'000} - kReportPauseMicros);
    }
    backEnd.WaitForAnyKey(wait);
    WriteReport("\r\n");
  }
  return kFailureStatus;
}

}  // namespace

int RunOn(BackEnd& backEnd, Clock& clock, const ProgramDescription& program,
          const std::function<void(TextConsole&)>& body) {
  TextConsole console(backEnd.display(), backEnd.keys(), clock);
  console.SetScripted(backEnd.streams().scripted);
  const Ending ending = RunCatching(console, body);
  int status = 0;
  if (ending.refused) {
    status = EndAfterRefusal(backEnd, console, clock, program, *ending.refused);
  } else if (ending.failure) {
    status = EndAfterFailure(backEnd, console, clock, program, *ending.failure);
  }
  console.Present();
  backEnd.Leave();
  // Below the screen, under the shell's next line: what the run logs for a
  // screen too (the poster's outcome, a dry run's entry).
  for (const TextConsole::LogLine& line : console.linesBelowTheScreen()) {
    backEnd.WriteBelowTheScreen(line.cp437, line.asIs);
  }
  return status;
}

int RunProgram(const ProgramDescription& program, std::span<const std::string_view> arguments,
               const SystemWiring& system, const ProgramBody& body) {
  CommandLine line;
  if (const std::optional<int> status = TakeCommandLine(program, arguments, &line)) {
    return StatusAfterOutput(program.name, *status);
  }
  system.secureStandardStreams();
  SteadyClock clock;
  const int status = system.onStandardStreams(program, clock, [&](BackEnd& backEnd) {
    return RunOn(backEnd, clock, program, [&](TextConsole& console) { body(console, line); });
  });
  return StatusAfterOutput(program.name, status);
}
