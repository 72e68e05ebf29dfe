// Bytes the terminal renderer sends for the main menu: its first paint, a
// repaint of the menu unchanged (it is drawn anew after every command), and
// one character typed at the prompt. Reported as counters, for a menu with
// no messages (a fresh install) and with seven of some length.
//
// A repaint is never free: while the tones play the menu stands with green
// letters and no messages, so each drawing erases the messages and the
// lines below them, and writes them again once the tones have begun.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/files/news_config.h"
#include "common/terminal/locale_charset.h"
#include "common/terminal/terminal_renderer.h"
#include "config/main_menu.h"
#include "tests/support/fake_console_io.h"
#include "tests/support/records.h"

namespace {

class CountingDisplay : public Display {
 public:
  void Present(const Screen& screen, const CursorState& cursor) override {
    bytes += renderer.Render(screen, cursor).size();
  }
  void Beep() override { bytes += renderer.Bell().size(); }
  void StartTone(int frequency, std::int64_t micros) override {
    bytes += renderer.Tone(frequency, micros).size();
  }
  void StopTone() override {}

  TerminalRenderer renderer{CharsetForCodeset("UTF-8"), {}};
  std::size_t bytes = 0;
};

// Keys from a script; notes how many bytes had gone out when each was asked for.
class NotingKeys : public KeySource {
 public:
  explicit NotingKeys(const CountingDisplay& display) : display_(display) {}
  KeyEvent NextKey() override {
    marks.push_back(display_.bytes);
    if (script.empty()) return {Key::kEndOfInput, 0};
    const KeyEvent key = script.front();
    script.pop_front();
    return key;
  }
  std::optional<KeyEvent> Delay(std::int64_t) override { return std::nullopt; }
  std::deque<KeyEvent> script;
  std::vector<std::size_t> marks;

 private:
  const CountingDisplay& display_;
};

using test_support::Layout;
using test_support::TextRecords;

// A scratch directory holding a configuration with seven messages, made
// the current directory while it lives.
class MenuDirectory {
 public:
  explicit MenuDirectory(bool withMessages) {
    path_ = (std::filesystem::temp_directory_path() / "render_bench.XXXXXX").string();
    if (!::mkdtemp(path_.data())) std::abort();
    if (::getcwd(old_, sizeof old_) == nullptr || ::chdir(path_.c_str()) != 0) std::abort();
    std::vector<std::string> messages(7);
    if (withMessages) {
      messages = {"The `2dragon`0 was seen near the inn today!",
                  "Seth Able sings again tonight",
                  "Beware of the forest after dark",
                  "A new sysop has come to town",
                  "Violet smiled at a stranger",
                  "The bank pays double interest",
                  "Remember to vote!"};
    }
    Write("KAVRO.DAT", TextRecords(messages, Layout::kPadded));
    Write("Kavro2.Dat", TextRecords({"done"}, Layout::kPadded));
  }
  ~MenuDirectory() {
    for (const char* name : {"KAVRO.DAT", "Kavro2.Dat", "Kavro3.dat", "Kavro4.dat"}) std::remove(name);
    if (::chdir(old_) != 0) std::abort();
    ::rmdir(path_.c_str());
  }

 private:
  static void Write(const char* name, const std::string& bytes) {
    FILE* f = std::fopen(name, "wb");
    if (!f) std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::string path_;
  char old_[4096];
};

void BM_MainMenuBytes(benchmark::State& state) {
  MenuDirectory directory(state.range(0) != 0);
  ConfigProgramSettings config;
  std::size_t firstPaint = 0, repaint = 0, typed = 0;
  for (auto _ : state) {
    CountingDisplay display;
    NotingKeys keys(display);
    FakeClock clock;
    TextConsole console(display, keys, clock);
    keys.script = {{Key::kEnter, 0}, {Key::kCharacter, 'w'}, {Key::kCharacter, 'w'}, {Key::kEnter, 0}};
    DrawMainMenu(console, config);
    ReadMenuChoice(console);  // the first paint, then an empty choice
    DrawMainMenu(console, config);
    ReadMenuChoice(console);  // the same menu again, then a typed character
    firstPaint = keys.marks[0];
    repaint = keys.marks[1] - keys.marks[0];
    typed = keys.marks[2] - keys.marks[1];
    benchmark::DoNotOptimize(display.bytes);
  }
  state.counters["first_paint_bytes"] = static_cast<double>(firstPaint);
  state.counters["repaint_bytes"] = static_cast<double>(repaint);
  state.counters["typed_char_bytes"] = static_cast<double>(typed);
  state.counters["repaint_share"] = static_cast<double>(repaint) / static_cast<double>(firstPaint);
}
BENCHMARK(BM_MainMenuBytes)->ArgName("messages")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
