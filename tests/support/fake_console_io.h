#ifndef KAVRO_TESTS_SUPPORT_FAKE_CONSOLE_IO_H_
#define KAVRO_TESTS_SUPPORT_FAKE_CONSOLE_IO_H_

// Test doubles for the console seams: scripted keys, a display that records
// what it was asked to do, and a clock that moves only when slept on.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/console/console_io.h"
#include "common/console/text_console.h"
#include "common/plain/plain_rows.h"

class ScriptedKeys : public KeySource {
 public:
  // Each byte of text is typed as a character; '\r' and '\n' are Enter.
  ScriptedKeys& Type(std::string_view text) {
    for (char c : text) {
      if (c == '\r' || c == '\n') {
        Press(Key::kEnter);
      } else {
        keys_.push_back({Key::kCharacter, static_cast<std::uint8_t>(c)});
      }
    }
    return *this;
  }
  ScriptedKeys& Press(Key key) { return Press(KeyEvent{key, 0}); }
  ScriptedKeys& Press(KeyEvent key) {
    keys_.push_back(key);
    return *this;
  }
  // When the script runs out the input has ended.
  KeyEvent NextKey() override {
    if (keys_.empty()) return {Key::kEndOfInput, 0};
    KeyEvent k = keys_.front();
    keys_.pop_front();
    return k;
  }
  bool Exhausted() const { return keys_.empty(); }
  // A Break or hang-up next in the script comes during the delay; any
  // other key stays for NextKey. Each delay is noted.
  std::optional<KeyEvent> Delay(std::int64_t micros) override {
    delays.push_back(micros);
    if (keys_.empty() || (keys_.front().key != Key::kBreak && keys_.front().key != Key::kHangUp)) {
      return std::nullopt;
    }
    const KeyEvent k = keys_.front();
    keys_.pop_front();
    return k;
  }
  std::vector<std::int64_t> delays;

 private:
  std::deque<KeyEvent> keys_;
};

class FakeClock : public Clock {
 public:
  std::int64_t NowMicros() override { return now; }
  void SleepUntilMicros(std::int64_t when) override {
    if (when > now) now = when;
  }
  std::string LocalDateAndTime() override { return date; }
  std::int64_t now = 1'000'000;
  std::string date = "2026-01-01 12:00:00";
};

class RecordingDisplay : public Display {
 public:
  struct ToneEvent {
    std::int64_t atMicros;
    int frequency;  // 0 for a stop
    std::int64_t lengthMicros = 0;
  };
  explicit RecordingDisplay(Clock& clock) : clock_(clock) {}

  void Present(const Screen& screen, const CursorState& cursor) override {
    presented = screen;
    presentedCursor = cursor;
    ++presents;
    plain_.Present(screen, cursor);
  }
  void Notice(Moment moment, const Screen& screen, const CursorState& cursor) override {
    if (moment == Moment::kDelaying) Present(screen, cursor);
    if (moment == Moment::kAnswerTaken) ++answers;
    if (moment == Moment::kScrolling) ++scrolls;
    plain_.Notice(moment, screen, cursor);
  }
  void Beep() override { ++beeps; }
  void StartTone(int frequency, std::int64_t micros) override {
    tones.push_back({clock_.NowMicros(), frequency, micros});
  }
  void StopTone() override { tones.push_back({clock_.NowMicros(), 0}); }
  bool PlaysTones() const override { return playsTones; }
  bool playsTones = true;

  // What redirected output would show by now (PlainRows, bytes as they
  // are, "\n" for each line end), as at the end of the program.
  const std::string& Transcript() {
    plain_.Finish();
    return transcript_;
  }

  Screen presented;
  CursorState presentedCursor;
  int presents = 0;
  int answers = 0;  // typed answers taken
  int scrolls = 0;  // rows the text area scrolled by
  int beeps = 0;
  std::vector<ToneEvent> tones;

 private:
  Clock& clock_;
  std::string transcript_;
  PlainRows plain_{[this](std::string_view text) { transcript_ += text; }, [this] { transcript_ += '\n'; },
                   false};
};

// A console wired to the three fakes, for tests of screens.
struct FakeConsole {
  FakeClock clock;
  ScriptedKeys keys;
  RecordingDisplay display{clock};
  TextConsole console{display, keys, clock};

  // The row's characters, trailing blanks cut, for readable expectations.
  std::string Row(int row) const {
    std::string text = console.screen().RowText(row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  const Cell& At(int row, int column) const { return console.screen().At(row, column); }
};

#endif  // KAVRO_TESTS_SUPPORT_FAKE_CONSOLE_IO_H_
