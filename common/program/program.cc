// RunProgram on a POSIX system: the terminal back end, or plain I/O for
// redirected streams.

#include "common/program/program.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/plain/fd_io.h"
#include "common/plain/plain_io.h"
#include "common/program/command_line.h"
#include "common/program/steady_clock.h"
#include "common/terminal/locale_charset.h"
#include "common/terminal/plain_terminal.h"
#include "common/terminal/standard_streams.h"
#include "common/terminal/terminal_display.h"
#include "common/terminal/terminal_keys.h"
#include "common/terminal/terminal_renderer.h"
#include "common/terminal/terminal_session.h"
#include "common/terminal/terminfo.h"

namespace {

// Before the wait for a key after a failure report, so that a key already
// on its way is not taken for the answer.
constexpr auto kReportPause = std::chrono::milliseconds(500);

std::string TermName() {
  const char* term = std::getenv("TERM");
  return term ? term : "";
}

// A terminal that can place its cursor: all but a dumb one.
bool ScreenTerminal(int fd) { return ::isatty(fd) && TermName() != "dumb"; }

int RunPlain(const ProgramDescription& program, const std::function<void(TextConsole&)>& body) {
  const bool lineModeTerminal = ::isatty(STDIN_FILENO);
  if (lineModeTerminal) TakeInterruptAsBreak();
  PlainKeys keys(STDIN_FILENO, &LocaleCharset, {.lineModeTerminal = lineModeTerminal});
  PlainDisplay display(STDOUT_FILENO, &LocaleCharset,
                       {.answersShown = AnswersShownByTerminal(STDIN_FILENO, STDOUT_FILENO),
                        .bell = ::isatty(STDOUT_FILENO) != 0});
  SteadyClock clock;
  TextConsole console(display, keys, clock);
  console.SetScripted(!lineModeTerminal);
  FailureEnd end;
  end.showScreen = [&] {
    console.Present();
    display.Finish();
  };
  // A start-up script that sends the screen to a log or nowhere still
  // shows the report; a log that takes both streams gets it once.
  end.reportsOnStandardError = !::isatty(STDOUT_FILENO) && !SameFile(STDOUT_FILENO, STDERR_FILENO);
  const int status = RunBody(program, console, end, body);
  display.Finish();
  return status;
}

int RunOnTerminal(const ProgramDescription& program, const std::function<void(TextConsole&)>& body) {
  const Charset& charset = LocaleCharset();
  TerminalTraits traits;
  traits.linuxConsole = TermName().starts_with("linux");
  traits.backColorErase = TerminalHasBackColorErase(TermName());
  // Keys from the keyboard when standard input is the terminal (once the
  // program is in the foreground, if it was started in the background),
  // else typed answers line by line from wherever it comes, read where the
  // held signals come through, so that Ctrl+C or a termination signal
  // ends the program while it waits for them.
  const bool keyboard = ::isatty(STDIN_FILENO);
  TerminalSession session(STDOUT_FILENO, keyboard ? TerminalSession::Keys::kFromTerminal
                                                  : TerminalSession::Keys::kFromRedirectedInput);
  TerminalRenderer renderer(charset, traits);
  TerminalDisplay display(session, renderer);
  std::optional<TerminalKeys> terminalKeys;
  std::optional<PlainKeys> plainKeys;
  KeySource& keys =
      keyboard ? static_cast<KeySource&>(terminalKeys.emplace(session, STDIN_FILENO, charset, display))
               : plainKeys.emplace(STDIN_FILENO, &LocaleCharset,
                                   WaitsOfKeysFromElsewhere(session, display, STDIN_FILENO));
  // Only the keyboard's terminal is asked: its answers come among the keys.
  // Answers piped in leave the cursor as it is.
  if (program.showsCursor && keyboard && !traits.linuxConsole) {
    display.AskCursorWith([&] { return terminalKeys->AskCursor(); });
  }
  display.Begin();
  SteadyClock clock;
  TextConsole console(display, keys, clock);
  console.SetScripted(!keyboard);
  FailureEnd end;
  end.showScreen = [&] {
    console.Present();
    display.Release();
  };
  end.leaveTerminal = [&] { session.Leave(); };
  // Standard error into a log or a pipe while the screen is on the
  // terminal (`KAVRO 2>>errors.log`): the log learns of the failure too.
  end.reportsOnStandardError = !::isatty(STDERR_FILENO);
  end.asksForKey = keyboard;
  end.waitForKey = [&] {
    std::this_thread::sleep_for(kReportPause);
    terminalKeys->WaitForAnyKey();
  };
  const int status = RunBody(program, console, end, body);
  display.Finish();
  session.Leave();
  // Below the screen, under the shell's next line: what the run logs for
  // a screen too (a dry run's entry).
  for (const TextConsole::LogLine& line : console.linesBelowTheScreen()) {
    std::string text;
    for (const char c : line.cp437) text += charset.Glyph(static_cast<std::uint8_t>(c));
    WriteAll(STDOUT_FILENO, text + line.asIs + "\n");
  }
  return status;
}

}  // namespace

int RunProgram(const ProgramDescription& program, int argc, const char* const* argv,
               const ProgramBody& body) {
  // The command line first: --help, --version and a usage error touch no
  // file, and a game directory named is entered before any is opened.
  const std::vector<std::string_view> arguments(argv + std::min(argc, 1), argv + argc);
  CommandLine line;
  if (const std::optional<int> status = TakeCommandLine(program, arguments, &line)) return *status;
  const std::function<void(TextConsole&)> withLine = [&](TextConsole& console) { body(console, line); };
  // Before any file is opened, so that no data file takes a closed
  // stream's number.
  SecureStandardStreams();
  if (ScreenTerminal(STDOUT_FILENO)) return RunOnTerminal(program, withLine);
  return RunPlain(program, withLine);
}
