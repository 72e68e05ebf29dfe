// RunProgram on Windows: the console back end when standard output is a
// console, plain I/O for redirected streams.

#include <fcntl.h>
#include <io.h>
#include <unistd.h>
#include <windows.h>

#include <string>
#include <vector>

#include "common/plain/plain_back_end.h"
#include "common/program/program.h"
#include "common/windows_console/console_back_end.h"
#include "common/windows_console/console_streams.h"

namespace {

// Answers typed into the console's own line mode come in code page 437
// (ConsoleLineInput): no byte of them is UTF-8.
const Charset& LineModeCharset() {
  static const Charset cp437 = Charset::Cp437();
  return cp437;
}

// An argument as the command line layer takes it. (A name that is no
// valid UTF-16, an unpaired surrogate, cannot be any folder's.)
std::string Utf8(const wchar_t* argument) {
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, argument, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return std::string();
  std::string text(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, argument, -1, text.data(), length, nullptr, nullptr);
  text.pop_back();  // the terminating NUL
  return text;
}

int OnStandardStreams(const ProgramDescription& /*program*/, Clock& clock, const RunOnBackEnd& run) {
  if (IsConsole(::GetStdHandle(STD_OUTPUT_HANDLE))) {
    ConsoleBackEnd console(clock);
    return run(console);
  }
  // The output goes elsewhere: the console shows only what is typed, into
  // its own line mode.
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  const bool lineModeConsole = IsConsole(::GetStdHandle(STD_INPUT_HANDLE));
  using Report = BackEnd::Streams::Report;
  // A start-up batch file that sends the screen to a log or to NUL still
  // shows the report's cause; a log or a pipe that takes both streams gets
  // it once.
  const Report report = SameOutput(output, error) ? Report::kLeftToStandardError : Report::kLines;
  const PlainStreams streams = {
      .inputCharset = lineModeConsole ? &LineModeCharset : &RedirectedCharset,
      .outputCharset = &RedirectedCharset,
      .display = {.datesLog = IsDiskFile(output) ? &clock : nullptr},
      .typed = lineModeConsole,
      .report = report,
      .reportsOnStandardError = true,
      .datesErrorLines = IsDiskFile(error),
  };
  if (lineModeConsole) {
    LineModeBackEnd plain(streams);
    return run(plain);
  }
  PlainBackEnd plain(streams);
  return run(plain);
}

}  // namespace

int RunProgram(const ProgramDescription& program, int argc, const wchar_t* const* argv,
               const ProgramBody& body) {
  // The bytes as they are, as on POSIX: the C runtime's text mode would
  // make the report's CR LF into CR CR LF and take Ctrl+Z in an answer for
  // the end.
  ::_setmode(STDIN_FILENO, _O_BINARY);
  ::_setmode(STDOUT_FILENO, _O_BINARY);
  ::_setmode(STDERR_FILENO, _O_BINARY);
  std::vector<std::string> utf8;
  for (int i = 1; i < argc; ++i) utf8.push_back(Utf8(argv[i]));
  const std::vector<std::string_view> arguments(utf8.begin(), utf8.end());
  return RunProgram(program, arguments, {SecureStandardStreams, OnStandardStreams}, body);
}
