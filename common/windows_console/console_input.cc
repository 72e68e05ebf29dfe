#include "common/windows_console/console_input.h"

#include <algorithm>
#include <chrono>

namespace {

constexpr DWORD kMicrosPerMilli = 1000;

std::int64_t NowMicros() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// The event that ended a wait, as the key it stands for.
std::optional<KeyEvent> EventKey(ConsoleSession& session) {
  if (::WaitForSingleObject(session.hangUpEvent(), 0) == WAIT_OBJECT_0) return KeyEvent{Key::kHangUp, 0};
  if (::WaitForSingleObject(session.breakEvent(), 0) == WAIT_OBJECT_0) return KeyEvent{Key::kBreak, 0};
  return std::nullopt;
}

// Waits for one of the handles, the next blink or the deadline (-1: none).
// WAIT_TIMEOUT when the time is up or the blink is due.
DWORD WaitOnce(ConsoleSession& session, ConsoleDisplay& display, HANDLE extra, std::int64_t deadline) {
  HANDLE handles[3] = {session.hangUpEvent(), session.breakEvent(), extra};
  const DWORD count = extra != nullptr ? 3 : 2;
  std::int64_t micros = -1;
  if (deadline >= 0) micros = std::max<std::int64_t>(0, deadline - NowMicros());
  if (display.Blinks()) {
    const std::int64_t blink = display.MicrosToNextBlink();
    micros = micros < 0 ? blink : std::min(micros, blink);
  }
  const DWORD millis =
      micros < 0 ? INFINITE : static_cast<DWORD>((micros + kMicrosPerMilli - 1) / kMicrosPerMilli);
  return ::WaitForMultipleObjects(count, handles, FALSE, millis);
}

}  // namespace

ConsoleInput::ConsoleInput(ConsoleSession& session, ConsoleDisplay& display)
    : session_(session), display_(display) {}

void ConsoleInput::ReadRecords(bool anyKeyPress) {
  INPUT_RECORD records[64];
  DWORD count = 0;
  if (!::ReadConsoleInputW(session_.input(), records, 64, &count)) {
    queue_.push_back({Key::kHangUp, 0});  // the console went away
    return;
  }
  for (DWORD i = 0; i < count; ++i) {
    const INPUT_RECORD& record = records[i];
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
      display_.Refresh();
      continue;
    }
    if (record.EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    if (anyKeyPress) {
      if (IsKeyPress(key) || (key.bKeyDown && key.uChar.UnicodeChar != 0)) pressed_ = true;
      continue;
    }
    const ConsoleKey translated = TranslateKey(key);
    if (translated.redraw) display_.Refresh();
    if (translated.event.key == Key::kUnknown) continue;
    const int repeats = std::clamp<int>(key.wRepeatCount, 1, 255);
    for (int n = 0; n < repeats; ++n) queue_.push_back(translated.event);
  }
}

std::optional<KeyEvent> ConsoleInput::Wait(bool input, std::int64_t micros) {
  const std::int64_t deadline = micros < 0 ? -1 : NowMicros() + micros;
  for (;;) {
    if (const std::optional<KeyEvent> key = EventKey(session_)) return key;
    const DWORD woke = WaitOnce(session_, display_, input ? session_.input() : nullptr, deadline);
    if (woke == WAIT_OBJECT_0 + 2) return std::nullopt;  // input
    if (woke == WAIT_FAILED) return KeyEvent{Key::kHangUp, 0};
    display_.UpdateBlink();
    if (woke == WAIT_TIMEOUT && deadline >= 0 && NowMicros() >= deadline) return std::nullopt;
  }
}

KeyEvent ConsoleInput::NextKey() {
  for (;;) {
    if (const std::optional<KeyEvent> key = EventKey(session_)) return *key;
    if (!queue_.empty()) {
      const KeyEvent key = queue_.front();
      queue_.pop_front();
      return key;
    }
    if (const std::optional<KeyEvent> key = Wait(true, -1)) return *key;
    ReadRecords();
  }
}

std::optional<KeyEvent> ConsoleInput::Delay(std::int64_t micros) {
  return Wait(false, std::max<std::int64_t>(0, micros));
}

void ConsoleInput::WaitForAnyKey(std::optional<std::int64_t> micros) {
  ::FlushConsoleInputBuffer(session_.input());
  // A Ctrl+C that came before is typed ahead as well (a terminal's would
  // be a byte of the input); a hang-up still ends the wait.
  ::ResetEvent(session_.breakEvent());
  queue_.clear();
  pressed_ = false;
  const std::int64_t deadline = micros ? NowMicros() + std::max<std::int64_t>(0, *micros) : -1;
  while (!pressed_) {
    const std::int64_t left = deadline < 0 ? -1 : deadline - NowMicros();
    if (deadline >= 0 && left <= 0) return;  // nobody came: the program goes on to its end
    if (Wait(true, left)) return;            // Ctrl+C, Ctrl+Break or a hang-up end the wait too
    // The time is up, or the console has input: its records are read only
    // where they are there, so that the read never waits past the bound.
    if (::WaitForSingleObject(session_.input(), 0) == WAIT_OBJECT_0) ReadRecords(true);
  }
}

std::optional<KeyEvent> WaitForInputFromElsewhere(ConsoleSession& session, ConsoleDisplay& display,
                                                  HANDLE input) {
  constexpr std::int64_t kLookMicros = 20'000;
  for (;;) {
    if (const std::optional<KeyEvent> key = EventKey(session)) return key;
    DWORD available = 0;
    // Not a pipe (a file, NUL), a pipe with bytes or one whose writer has
    // gone: the read does not wait for long.
    if (!::PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr) || available > 0)
      return std::nullopt;
    WaitOnce(session, display, nullptr, NowMicros() + kLookMicros);
    display.UpdateBlink();
  }
}

std::optional<KeyEvent> DelayFromElsewhere(ConsoleSession& session, ConsoleDisplay& display,
                                           std::int64_t micros) {
  const std::int64_t deadline = NowMicros() + std::max<std::int64_t>(0, micros);
  for (;;) {
    if (const std::optional<KeyEvent> key = EventKey(session)) return key;
    if (NowMicros() >= deadline) return std::nullopt;
    WaitOnce(session, display, nullptr, deadline);
    display.UpdateBlink();
  }
}

PlainKeysOptions WaitsOfKeysFromElsewhere(ConsoleSession& session, ConsoleDisplay& display, HANDLE input) {
  return {.waitForInput = [&session, &display,
                           input] { return WaitForInputFromElsewhere(session, display, input); },
          .delay = [&session,
                    &display](std::int64_t micros) { return DelayFromElsewhere(session, display, micros); }};
}
