// The one way both programs end, whatever the system: the failure report
// and its key wait, a refused answer's line, the exit status.

#include <unistd.h>

#include <optional>
#include <string>

#include "common/console/program_exit.h"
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

std::string FailureDiagnostic(const ProgramDescription& program, const Failure& failure) {
  const FailureCause& cause = failure.cause;
  std::string line(program.name);
  line += ": ";
  if (!cause.file.empty()) line += cause.file + ": ";
  if (!cause.reason.empty()) {
    line += cause.reason;
    if (!cause.rule.empty()) line += " (" + cause.rule + ")";
    line += " - ";
  } else if (!cause.rule.empty()) {
    line += cause.rule + " - ";
  }
  const std::string report = FailureReport(program.moduleName, failure);
  line += report.substr(2, report.size() - 4);
  line += "\n";
  return line;
}

std::string RefusedAnswerMessage(std::string_view programName, const RefusedAnswer& refused) {
  return std::string(programName) + ": input line " + std::to_string(refused.line) + ": " + refused.answer +
         " (" + refused.reason + ")\n";
}

int RunBody(const ProgramDescription& program, TextConsole& console, const FailureEnd& end,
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
    WriteAll(STDERR_FILENO, RefusedAnswerMessage(program.name, *refused));
    console.Present();
    return kRefusedAnswerStatus;
  }
  if (failure) {
    if (end.showScreen) end.showScreen();
    WriteReport(FailureReport(program.moduleName, *failure));
    if (end.reportsOnStandardError) WriteAll(STDERR_FILENO, FailureDiagnostic(program, *failure));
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
