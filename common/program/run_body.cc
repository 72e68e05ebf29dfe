// The one way both programs end, whatever the system: the failure report
// and its key wait.

#include <unistd.h>

#include <optional>
#include <string>

#include "common/console/program_exit.h"
#include "common/program/program.h"
#include "common/terminal/fd_io.h"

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

void RunBody(std::string_view moduleName, TextConsole& console, const FailureEnd& end,
             const std::function<void(TextConsole&)>& body) {
  std::optional<Failure> failure;
  try {
    body(console);
  } catch (const ProgramExit&) {
  } catch (const Failure& caught) {
    failure = caught;
  }
  if (failure) {
    if (end.showScreen) end.showScreen();
    WriteReport(FailureReport(moduleName, *failure));
    if (end.asksForKey) {
      WriteReport("\r\n");
      WriteReport("Hit any key to return to system");
      if (end.waitForKey) end.waitForKey();
      WriteReport("\r\n");
    }
  }
  console.Present();
}
