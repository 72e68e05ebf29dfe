#include "common/program/program.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "common/console/program_exit.h"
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
  PlainDisplay display(STDOUT_FILENO);
  SteadyClock clock;
  TextConsole console(display, keys, clock);
  RunBody(moduleName, console, {[&] { console.Present(); }, false, nullptr}, body);
  return 0;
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
  const FailureEnd end = {[&] {
                            console.Present();
                            display.Release();
                          },
                          keyboard,
                          [&] {
                            std::this_thread::sleep_for(kReportPause);
                            terminalKeys->WaitForAnyKey();
                          }};
  RunBody(moduleName, console, end, body);
  display.Finish();
  session.Leave();
  return 0;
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

int RunProgram(std::string_view moduleName, const std::function<void(TextConsole&)>& body) {
  // Before any file is opened, so that no data file takes a closed
  // stream's number.
  SecureStandardStreams();
  if (ScreenTerminal(STDOUT_FILENO)) return RunOnTerminal(moduleName, body);
  return RunPlain(moduleName, body);
}
