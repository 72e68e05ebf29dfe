// The one way both programs end, whatever the system: the failure report
// and its key wait, a refused answer's line, the exit status.

#include <unistd.h>

#include <optional>
#include <string>

#include "common/console/program_exit.h"
#include "common/console/shown_text.h"
#include "common/plain/fd_io.h"
#include "common/program/program.h"

namespace {

constexpr std::size_t kModuleNameLength = 8;

// Straight to the descriptor: the report must not wait in a buffer that the
// end of the program might never flush.
void WriteReport(std::string_view text) { WriteAll(STDOUT_FILENO, text); }

}  // namespace

std::string FailureReport(std::string_view moduleName, const Failure& failure) {
  std::string name(moduleName.substr(0, kModuleNameLength));
  name.resize(kModuleNameLength, ' ');
  std::string report = "\r\n";
  report += failure.message;
  report += " in ";
  report += "module ";
  report += name;
  report += " at address ";
  report += failure.address;
  report += "\r\n";
  return report;
}

std::string FailureDiagnostic(std::string_view moduleName, const Failure& failure) {
  const FailureCause& cause = failure.cause;
  std::string line(ProgramName(moduleName));
  line += ": ";
  if (!cause.file.empty()) line += ShownText(cause.file) + ": ";
  if (!cause.reason.empty()) {
    line += ShownText(cause.reason);
    if (!cause.rule.empty()) line += " (" + ShownText(cause.rule) + ")";
    line += " - ";
  } else if (!cause.rule.empty()) {
    line += ShownText(cause.rule) + " - ";
  }
  const std::string report = FailureReport(moduleName, failure);
  line += report.substr(2, report.size() - 4);
  line += "\n";
  return line;
}

std::string RefusedAnswerMessage(std::string_view programName, const RefusedAnswer& refused) {
  return std::string(programName) + ": input line " + std::to_string(refused.line) + ": " + refused.answer +
         " (" + refused.reason + ")\n";
}

int RunBody(std::string_view moduleName, TextConsole& console, const FailureEnd& end,
            const std::function<void(TextConsole&)>& body) {
  std::optional<Failure> failure;
  std::optional<RefusedAnswer> refused;
  try {
    body(console);
  } catch (const ProgramExit&) {
  } catch (const RefusedAnswer& caught) {
    refused = caught;
  } catch (const Failure& caught) {
    failure = caught;
  }
  if (refused) {
    if (end.showScreen) end.showScreen();
    if (end.leaveTerminal) end.leaveTerminal();
    WriteAll(STDERR_FILENO, RefusedAnswerMessage(ProgramName(moduleName), *refused));
    console.Present();
    return kRefusedAnswerStatus;
  }
  if (failure) {
    if (end.showScreen) end.showScreen();
    const std::string report = FailureReport(moduleName, *failure);
    WriteReport(report);
    if (end.reportsOnStandardError) WriteAll(STDERR_FILENO, FailureDiagnostic(moduleName, *failure));
    if (end.asksForKey) {
      WriteReport("\r\n");
      WriteReport("Hit any key to return to system");
      if (end.waitForKey) end.waitForKey();
      WriteReport("\r\n");
    }
    console.Present();
    return kFailureStatus;
  }
  console.Present();
  return 0;
}

int RunProgram(std::string_view moduleName, int argc, const ProgramArgument* const* argv,
               const std::function<void(TextConsole&)>& body, bool showsCursor) {
  return RunProgram(
      moduleName, argc, argv, [&](TextConsole& console, const CommandLine&) { body(console); }, showsCursor);
}

std::string_view ProgramName(std::string_view moduleName) {
  const std::size_t last = moduleName.find_last_not_of(' ');
  return last == std::string_view::npos ? moduleName : moduleName.substr(0, last + 1);
}
