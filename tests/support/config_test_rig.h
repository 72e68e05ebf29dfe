#ifndef KAVRO_TESTS_SUPPORT_CONFIG_TEST_RIG_H_
#define KAVRO_TESTS_SUPPORT_CONFIG_TEST_RIG_H_

// A console for tests of KAVROCFG's screens: it types one answer at each
// line the program asks for, notes the screen at the moment each line
// begins, and notes the screen whenever a tone starts.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/console/text_console.h"
#include "common/files/news_config.h"
#include "config/product_texts.h"
#include "tests/support/expected_menu.h"
#include "tests/support/fake_console_io.h"
#include "tests/support/screen_matchers.h"

namespace config_test {

// The screen and the cursor when the program waited for a line.
struct Wait {
  Screen screen;
  CursorState cursor;
};

// Answers from a list, or from a function of the wait they answer; when
// neither has one left the input ends (ProgramExit).
class AnsweringKeys : public KeySource {
 public:
  using Policy = std::function<std::optional<std::string>(const Wait&, std::size_t index)>;

  void Watch(const TextConsole* console) { console_ = console; }
  void Answer(std::vector<std::string> answers) {
    policy_ = [answers](const Wait&, std::size_t index) -> std::optional<std::string> {
      if (index < answers.size()) return answers[index];
      return std::nullopt;
    };
  }
  void AnswerBy(Policy policy) { policy_ = std::move(policy); }
  // Runs before the answer to the wait of that index is typed: another
  // program's doings while the sysop looks at the screen.
  void Meanwhile(std::size_t index, std::function<void()> work) {
    meanwhile_.push_back({index, std::move(work)});
  }

  KeyEvent NextKey() override {
    if (pending_.Exhausted()) {
      const std::size_t index = waits.size();
      waits.push_back({console_->screen(), console_->cursor()});
      for (auto& [at, work] : meanwhile_) {
        if (at == index) work();
      }
      const std::optional<std::string> answer = policy_ ? policy_(waits.back(), index) : std::nullopt;
      if (!answer) return {Key::kEndOfInput, 0};
      pending_.Type(*answer).Press(Key::kEnter);
    }
    return pending_.NextKey();
  }
  // The configuration program never delays; a delay just passes.
  std::optional<KeyEvent> Delay(std::int64_t) override { return std::nullopt; }

  std::vector<Wait> waits;

 private:
  const TextConsole* console_ = nullptr;
  Policy policy_;
  std::vector<std::pair<std::size_t, std::function<void()>>> meanwhile_;
  ScriptedKeys pending_;
};

// Notes the screen as it stands when each tone starts.
class ToneWatchingDisplay : public RecordingDisplay {
 public:
  using RecordingDisplay::RecordingDisplay;
  void Watch(const TextConsole* console) { console_ = console; }
  void Present(const Screen& screen, const CursorState& cursor) override {
    RecordingDisplay::Present(screen, cursor);
    if (onPresent) onPresent();
  }
  void StartTone(int frequency, std::int64_t micros) override {
    RecordingDisplay::StartTone(frequency, micros);
    screensAtTones.push_back(console_->screen());
  }
  std::vector<Screen> screensAtTones;
  std::function<void()> onPresent;

 private:
  const TextConsole* console_ = nullptr;
};

struct Rig {
  Rig() {
    keys.Watch(&console);
    display.Watch(&console);
  }
  // The frequencies of the tones started, in order.
  std::vector<int> Tones() const {
    std::vector<int> started;
    for (const auto& tone : display.tones) {
      if (tone.frequency != 0) started.push_back(tone.frequency);
    }
    return started;
  }
  FakeClock clock;
  AnsweringKeys keys;
  ToneWatchingDisplay display{clock};
  TextConsole console{display, keys, clock};
};

}  // namespace config_test

#endif  // KAVRO_TESTS_SUPPORT_CONFIG_TEST_RIG_H_
