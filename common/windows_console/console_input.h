#ifndef KAVRO_COMMON_WINDOWS_CONSOLE_CONSOLE_INPUT_H_
#define KAVRO_COMMON_WINDOWS_CONSOLE_CONSOLE_INPUT_H_

#include <cstdint>
#include <deque>
#include <optional>

#include "common/console/console_io.h"
#include "common/plain/plain_io.h"
#include "common/windows_console/console_display.h"
#include "common/windows_console/console_keys.h"
#include "common/windows_console/console_session.h"

// Keys from the console's input records. The wait for a key is where the
// program idles: it also waits for the Break and hang-up events of the
// control handler, wakes to show or hide blinking text, and repaints after
// the window changes size.
class ConsoleInput : public KeySource {
 public:
  ConsoleInput(ConsoleSession& session, ConsoleDisplay& display);

  KeyEvent NextKey() override;
  // Keys typed meanwhile stay in the console's input for NextKey.
  std::optional<KeyEvent> Delay(std::int64_t micros) override;
  // For the failure report: drops the keys typed ahead (a Ctrl+C among
  // them), then waits for one key press, whatever it is, or for the end of
  // the program; for at most `micros` microseconds where that is given.
  void WaitForAnyKey(std::optional<std::int64_t> micros);

 private:
  // Waits for input (when `input`), an event, a blink, or the end of
  // `micros` (-1: none). The key an event stands for, else nothing.
  std::optional<KeyEvent> Wait(bool input, std::int64_t micros);
  // Takes the records the console has: the keys into the queue.
  void ReadRecords(bool anyKeyPress = false);

  ConsoleSession& session_;
  ConsoleDisplay& display_;
  std::deque<KeyEvent> queue_;
  bool pressed_ = false;  // a key went down (WaitForAnyKey)
};

// For answers that come from elsewhere while the screen is the console's
// (a pipe into the program): the wait before each read and the delay, for
// the Break and hang-up events and the blink. A pipe cannot be waited on
// with the events, so it is looked at every few milliseconds.
std::optional<KeyEvent> WaitForInputFromElsewhere(ConsoleSession& session, ConsoleDisplay& display,
                                                  HANDLE input);
std::optional<KeyEvent> DelayFromElsewhere(ConsoleSession& session, ConsoleDisplay& display,
                                           std::int64_t micros);
// The two waits above as plain keys take them.
PlainKeysOptions WaitsOfKeysFromElsewhere(ConsoleSession& session, ConsoleDisplay& display, HANDLE input);

#endif  // KAVRO_COMMON_WINDOWS_CONSOLE_CONSOLE_INPUT_H_
