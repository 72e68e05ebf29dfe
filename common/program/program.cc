#include "common/program/program.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "common/console/program_exit.h"
#include "common/program/command_line.h"
#include "common/terminal/fd_io.h"
#include "common/terminal/plain_io.h"
#include "common/terminal/standard_streams.h"
#include "common/terminal/terminal_display.h"
#include "common/terminal/terminal_keys.h"
#include "common/terminal/terminal_renderer.h"
#include "common/terminal/terminal_session.h"

namespace {

class SteadyClock : public Clock {
 public:
  std::int64_t NowMicros() override {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
  }
  void SleepUntilMicros(std::int64_t when) override {
    const std::int64_t now = NowMicros();
    if (when > now) std::this_thread::sleep_for(std::chrono::microseconds(when - now));
  }
};

// Before the wait for a key after a failure report, so that a key already
// on its way is not taken for the answer.
constexpr auto kReportPause = std::chrono::milliseconds(500);

std::string TermName() {
  const char* term = std::getenv("TERM");
  return term ? term : "";
}

// A terminal that can place its cursor: all but a dumb one.
bool ScreenTerminal(int fd) { return ::isatty(fd) && TermName() != "dumb"; }

constexpr std::size_t kModuleNameLength = 8;

// Straight to the descriptor: the report must not wait in a buffer that the
// end of the program might never flush.
void WriteReport(std::string_view text) { WriteAll(STDOUT_FILENO, text); }

int RunPlain(std::string_view moduleName, const std::function<void(TextConsole&)>& body) {
  const bool lineModeTerminal = ::isatty(STDIN_FILENO);
  if (lineModeTerminal) PlainKeys::TakeInterruptAsBreak();
  PlainKeys keys(STDIN_FILENO, lineModeTerminal);
  PlainDisplay display(STDOUT_FILENO, AnswersShownByTerminal(STDIN_FILENO, STDOUT_FILENO),
                       ::isatty(STDOUT_FILENO));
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
  const int status = RunBody(moduleName, console, end, body);
  display.Finish();
  return status;
}

int RunOnTerminal(std::string_view moduleName, const std::function<void(TextConsole&)>& body) {
  const Charset& charset = Charset::FromEnvironment();
  TerminalTraits traits;
  traits.linuxConsole = TermName().starts_with("linux");
  // Keys from the keyboard when standard input is the terminal (once the
  // program is in the foreground, if it was started in the background),
  // else typed answers line by line from wherever it comes, read where the
  // held signals come through, so that Ctrl+C or a termination signal
  // ends the program while it waits for them.
  const bool keyboard = ::isatty(STDIN_FILENO);
  TerminalSession session(
      STDOUT_FILENO, keyboard ? TerminalSession::Keys::kFromTerminal : TerminalSession::Keys::kFromElsewhere);
  TerminalRenderer renderer(charset, traits);
  TerminalDisplay display(session, renderer);
  std::optional<TerminalKeys> terminalKeys;
  std::optional<PlainKeys> plainKeys;
  KeySource& keys =
      keyboard ? static_cast<KeySource&>(terminalKeys.emplace(session, STDIN_FILENO, charset, display))
               : plainKeys.emplace(
                     STDIN_FILENO, false,
                     [&] { return WaitForInputFromElsewhere(session, display, STDIN_FILENO); },
                     [&](std::int64_t micros) { return PauseFromElsewhere(session, display, micros); });
  SteadyClock clock;
  TextConsole console(display, keys, clock);
  console.SetScripted(!keyboard);
  FailureEnd end;
  end.showScreen = [&] {
    console.Present();
    display.Release();
  };
  end.leaveTerminal = [&] { session.Leave(); };
  end.asksForKey = keyboard;
  end.waitForKey = [&] {
    std::this_thread::sleep_for(kReportPause);
    terminalKeys->WaitForAnyKey();
  };
  const int status = RunBody(moduleName, console, end, body);
  display.Finish();
  session.Leave();
  return status;
}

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
    if (end.reportsOnStandardError) WriteAll(STDERR_FILENO, report.substr(2, report.size() - 4) + "\n");
    if (end.asksForKey) {
      WriteReport("\r\n");
      WriteReport("Hit any key to return to system");
      if (end.waitForKey) end.waitForKey();
      WriteReport("\r\n");
    }
  }
  console.Present();
  return 0;
}

std::string_view ProgramName(std::string_view moduleName) {
  const std::size_t last = moduleName.find_last_not_of(' ');
  return last == std::string_view::npos ? moduleName : moduleName.substr(0, last + 1);
}

int RunProgram(std::string_view moduleName, int argc, const char* const* argv,
               const std::function<void(TextConsole&)>& body) {
  // The command line first: --help, --version and a usage error touch no
  // file, and a game directory named is entered before any is opened.
  if (const std::optional<int> status = TakeCommandLine(ProgramName(moduleName), argc, argv)) return *status;
  // Before any file is opened, so that no data file takes a closed
  // stream's number.
  SecureStandardStreams();
  if (ScreenTerminal(STDOUT_FILENO)) return RunOnTerminal(moduleName, body);
  return RunPlain(moduleName, body);
}
