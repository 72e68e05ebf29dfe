#include "common/program.h"

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "common/fatal_error.h"
#include "common/open_files.h"
#include "common/program_exit.h"

namespace {

// Plain standard input and output: lines in, lines out.
class PlainKeys : public KeySource {
 public:
  KeyEvent NextKey() override {
    unsigned char c;
    for (;;) {
      const ssize_t n = ::read(STDIN_FILENO, &c, 1);
      if (n <= 0) return {Key::kEndOfInput, 0};
      if (c == '\r') continue;
      if (c == '\n') return {Key::kEnter, 0};
      return {Key::kCharacter, c};
    }
  }
};

class PlainDisplay : public Display {
 public:
  void Present(const Screen&, const CursorState&) override { Flush(); }
  void Beep() override {}
  void StartTone(int) override {}
  void StopTone() override {}
  void TextWritten(std::uint8_t ch) override { pending_.push_back(static_cast<char>(ch)); }
  void LineEnded() override {
    pending_.push_back('\n');
  }
  ~PlainDisplay() override { Flush(); }

 private:
  void Flush() {
    std::string_view rest = pending_;
    while (!rest.empty()) {
      const ssize_t n = ::write(STDOUT_FILENO, rest.data(), rest.size());
      if (n <= 0) break;
      rest.remove_prefix(static_cast<size_t>(n));
    }
    pending_.clear();
  }
  std::string pending_;
};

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

}  // namespace

int RunProgram(std::string_view moduleName, const std::function<void(TextConsole&)>& body) {
  SetModuleName(moduleName);
  PlainKeys keys;
  PlainDisplay display;
  SteadyClock clock;
  TextConsole console(display, keys, clock);
  SetFailureHooks({[&] { console.Present(); }, nullptr, nullptr});
  try {
    body(console);
  } catch (const ProgramExit&) {
  }
  console.Present();
  CloseAllOpenFiles();
  return 0;
}
