// RunProgram on a POSIX system: the terminal back end, or plain I/O for
// redirected streams.

#include "common/program/program.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/plain/plain_back_end.h"
#include "common/terminal/locale_charset.h"
#include "common/terminal/plain_terminal.h"
#include "common/terminal/standard_streams.h"
#include "common/terminal/terminal_back_end.h"

namespace {

std::string_view TermName() {
  const char* term = std::getenv("TERM");
  return term ? term : "";
}

int OnStandardStreams(const ProgramDescription& program, Clock& /*clock*/, const RunOnBackEnd& run) {
  // A terminal that can place its cursor: all but a dumb one.
  if (::isatty(STDOUT_FILENO) && TermName() != "dumb") {
    TerminalBackEnd terminal(TermName(), program.showsCursor);
    return run(terminal);
  }
  const bool lineModeTerminal = ::isatty(STDIN_FILENO);
  if (lineModeTerminal) TakeInterruptAsBreak();
  PlainBackEnd plain({
      .inputCharset = &LocaleCharset,
      .outputCharset = &LocaleCharset,
      .keys = {.lineModeTerminal = lineModeTerminal},
      .display = {.answersShown = AnswersShownByTerminal(STDIN_FILENO, STDOUT_FILENO),
                  .bell = ::isatty(STDOUT_FILENO) != 0},
      .typed = lineModeTerminal,
      // A start-up script that sends the screen to a log or nowhere still
      // shows the report; a log that takes both streams gets it once.
      .reportsOnStandardError = !::isatty(STDOUT_FILENO) && !SameFile(STDOUT_FILENO, STDERR_FILENO),
  });
  return run(plain);
}

}  // namespace

int RunProgram(const ProgramDescription& program, int argc, const char* const* argv,
               const ProgramBody& body) {
  const std::vector<std::string_view> arguments(argv + std::min(argc, 1), argv + argc);
  return RunProgram(program, arguments, {SecureStandardStreams, OnStandardStreams}, body);
}
