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

int OnStandardStreams(const ProgramDescription& program, Clock& clock, const RunOnBackEnd& run) {
  // A terminal that can place its cursor: all but a dumb one.
  const bool outputTerminal = ::isatty(STDOUT_FILENO) != 0;
  if (outputTerminal && TermName() != "dumb") {
    TerminalBackEnd terminal(TermName(), program.showsCursor);
    return run(terminal);
  }
  const bool lineModeTerminal = ::isatty(STDIN_FILENO);
  if (lineModeTerminal) TakeInterruptAsBreak();
  using Report = BackEnd::Streams::Report;
  // A start-up script that sends the screen to a log or nowhere still
  // shows the report's cause; a log or a journal that takes both streams
  // gets it once.
  const Report report = outputTerminal                           ? Report::kScreen
                        : SameFile(STDOUT_FILENO, STDERR_FILENO) ? Report::kLeftToStandardError
                                                                 : Report::kLines;
  PlainBackEnd plain({
      .inputCharset = &LocaleCharset,
      .outputCharset = &LocaleCharset,
      .keys = {.lineModeTerminal = lineModeTerminal},
      .display = {.answersShown = AnswersShownByTerminal(STDIN_FILENO, STDOUT_FILENO),
                  .bell = outputTerminal,
                  .datesLog = IsRegularFile(STDOUT_FILENO) ? &clock : nullptr},
      .typed = lineModeTerminal,
      .report = report,
      .reportsOnStandardError = report == Report::kLines || !::isatty(STDERR_FILENO),
      .datesErrorLines = IsRegularFile(STDERR_FILENO),
  });
  return run(plain);
}

}  // namespace

int RunProgram(const ProgramDescription& program, int argc, const char* const* argv,
               const ProgramBody& body) {
  const std::vector<std::string_view> arguments(argv + std::min(argc, 1), argv + argc);
  return RunProgram(program, arguments, {SecureStandardStreams, OnStandardStreams}, body);
}
