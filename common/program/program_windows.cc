// RunProgram on Windows: the console back end when standard output is a
// console, plain I/O for redirected streams.

#include <fcntl.h>
#include <io.h>
#include <unistd.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "common/plain/plain_io.h"
#include "common/program/command_line.h"
#include "common/program/program.h"
#include "common/program/steady_clock.h"
#include "common/windows_console/console_display.h"
#include "common/windows_console/console_input.h"
#include "common/windows_console/console_session.h"
#include "common/windows_console/console_streams.h"
#include "common/windows_console/tone_player.h"

namespace {

// Before the wait for a key after a failure report, so that a key already
// on its way is not taken for the answer.
constexpr DWORD kReportPauseMillis = 500;

// Redirected streams on Windows are UTF-8: each byte goes out as its glyph,
// and answers that are not UTF-8 are taken as code page 437 bytes.
const Charset& RedirectedCharset() {
  static const Charset utf8 = Charset::Utf8();
  return utf8;
}

// Answers typed into the console's own line mode come in code page 437
// (ConsoleLineInput): no byte of them is UTF-8.
const Charset& LineModeCharset() {
  static const Charset cp437 = Charset::Cp437();
  return cp437;
}

// Keys from lines typed into the console's own line mode, whose read a
// Break cuts short.
class LineModeKeys : public KeySource {
 public:
  LineModeKeys(PlainKeys& keys, ConsoleLineInput& input) : keys_(keys), input_(input) {}
  KeyEvent NextKey() override {
    return input_.NextKey([this] { return keys_.NextKey(); });
  }
  std::optional<KeyEvent> Delay(std::int64_t micros) override { return keys_.Delay(micros); }

 private:
  PlainKeys& keys_;
  ConsoleLineInput& input_;
};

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

int RunPlain(const ProgramDescription& program, const std::function<void(TextConsole&)>& body) {
  // Answers typed into the console's own line mode: Ctrl+C is Break there.
  const bool lineModeConsole = IsConsole(::GetStdHandle(STD_INPUT_HANDLE));
  std::optional<ConsoleLineInput> lineInput;
  if (lineModeConsole) lineInput.emplace(&PlainKeys::Interrupt);
  PlainKeys plainKeys(STDIN_FILENO, lineModeConsole ? &LineModeCharset : &RedirectedCharset);
  std::optional<LineModeKeys> lineKeys;
  if (lineModeConsole) lineKeys.emplace(plainKeys, *lineInput);
  KeySource& keys = lineModeConsole ? static_cast<KeySource&>(*lineKeys) : plainKeys;
  // The output goes elsewhere: the console shows only what is typed.
  PlainDisplay display(STDOUT_FILENO, &RedirectedCharset);
  SteadyClock clock;
  TextConsole console(display, keys, clock);
  console.SetScripted(!lineModeConsole);
  FailureEnd end;
  end.showScreen = [&] {
    console.Present();
    display.Finish();
  };
  // A start-up batch file that sends the screen to a log or to NUL still
  // shows the report; a log or a pipe that takes both streams gets it once.
  end.reportsOnStandardError =
      !SameOutput(::GetStdHandle(STD_OUTPUT_HANDLE), ::GetStdHandle(STD_ERROR_HANDLE));
  const int status = RunBody(program, console, end, body);
  display.Finish();
  return status;
}

int RunOnConsole(const ProgramDescription& program, const std::function<void(TextConsole&)>& body) {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  // Keys from the console when standard input is the console too, else
  // typed answers line by line from wherever it comes.
  const bool keyboard = IsConsole(input);
  ConsoleSession session(::GetStdHandle(STD_OUTPUT_HANDLE), input,
                         keyboard ? ConsoleSession::Input::kKeys : ConsoleSession::Input::kElsewhere);
  SteadyClock clock;
  TonePlayer tones;
  ConsoleDisplay display(session, clock, tones);
  std::optional<ConsoleInput> consoleKeys;
  std::optional<PlainKeys> plainKeys;
  KeySource& keys = keyboard ? static_cast<KeySource&>(consoleKeys.emplace(session, display))
                             : plainKeys.emplace(STDIN_FILENO, &RedirectedCharset,
                                                 WaitsOfKeysFromElsewhere(session, display, input));
  TextConsole console(display, keys, clock);
  console.SetScripted(!keyboard);
  FailureEnd end;
  end.showScreen = [&] {
    console.Present();
    display.Release();
  };
  // Standard error into a log or a pipe while the screen is on the console
  // (`KAVRO 2>>ERRORS.LOG`): the log learns of the failure too.
  end.reportsOnStandardError = !IsConsole(::GetStdHandle(STD_ERROR_HANDLE));
  end.asksForKey = keyboard;
  end.waitForKey = [&] {
    ::Sleep(kReportPauseMillis);
    consoleKeys->WaitForAnyKey();
  };
  const int status = RunBody(program, console, end, body);
  display.Finish();
  session.Leave();
  // Below the screen, under the shell's next line: what the run logs for
  // a screen too (a dry run's entry).
  for (const TextConsole::LogLine& line : console.linesBelowTheScreen()) {
    std::string text;
    for (const char c : line.cp437) text += RedirectedCharset().Glyph(static_cast<std::uint8_t>(c));
    // UTF-8 text, shown as it is whatever the console's code page.
    WriteStandardText(StandardStream::kOutput, text + line.asIs + "\r\n");
  }
  return status;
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
  // The command line first: --help, --version and a usage error touch no
  // file, and a game directory named is entered before any is opened.
  std::vector<std::string> utf8;
  for (int i = 1; i < argc; ++i) utf8.push_back(Utf8(argv[i]));
  const std::vector<std::string_view> arguments(utf8.begin(), utf8.end());
  CommandLine line;
  if (const std::optional<int> status = TakeCommandLine(program, arguments, &line)) return *status;
  const std::function<void(TextConsole&)> withLine = [&](TextConsole& console) { body(console, line); };
  SecureStandardStreams();
  if (IsConsole(::GetStdHandle(STD_OUTPUT_HANDLE))) return RunOnConsole(program, withLine);
  return RunPlain(program, withLine);
}
