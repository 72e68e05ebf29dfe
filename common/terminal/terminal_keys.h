#ifndef KAVRO_COMMON_TERMINAL_TERMINAL_KEYS_H_
#define KAVRO_COMMON_TERMINAL_TERMINAL_KEYS_H_

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "common/console/console_io.h"
#include "common/plain/key_decoder.h"
#include "common/plain/plain_io.h"
#include "common/terminal/cursor_query.h"
#include "common/terminal/terminal_display.h"
#include "common/terminal/terminal_session.h"

// Keys from a terminal in raw mode, through the key decoder. A lone Esc is
// told from the start of a sequence by a short wait for more bytes. While
// it waits it also repaints after a resize, stops and continues the
// program, and ends it on a hang-up or a termination signal. The keys are read only in the foreground: a
// program in the background stops until the shell brings it there (fg), then takes the terminal and paints
// anew.
class TerminalKeys : public KeySource {
 public:
  static constexpr int kEscapeTimeoutMillis = 50;

  TerminalKeys(TerminalSession& session, int inputFd, Charset charset, TerminalDisplay& display);

  KeyEvent NextKey() override;
  // Keys read meanwhile stay queued, but for Ctrl+C, which ends the delay
  // and drops them. Repaints after a resize or a stop meanwhile.
  std::optional<KeyEvent> Delay(std::int64_t micros) override;
  // For the failure report: drops keys typed ahead, then waits for one
  // key press, whatever it is, or for the end of the terminal; for at most
  // `micros` microseconds where that is given.
  void WaitForAnyKey(std::optional<std::int64_t> micros);

  // Sends the terminal the questions about its cursor (CursorQuery) and
  // waits for the answers, until the device attributes come or for
  // CursorQuery::kAnswerWaitMillis (a terminal may answer nothing); keys
  // typed meanwhile stay queued. An answer that comes later is dropped:
  // none is ever taken for a key.
  FoundCursor AskCursor();

 private:
  // Reads what the terminal has; false when it has gone away.
  bool ReadInput();
  // The terminal's modes the program's, once it is in the foreground.
  void HoldTerminal();
  // The key that ends a delay at once: a hang-up, or a Ctrl+C read.
  std::optional<KeyEvent> EndOfDelay();
  // Ctrl+Z: the program stops where a shell can continue it; false (the
  // key is refused) elsewhere.
  bool Suspend();

  TerminalSession& session_;
  int inputFd_;
  KeyDecoder decoder_;
  TerminalDisplay& display_;
  std::deque<DecodedKey> queue_;
  std::vector<DecodedKey> decoded_;
  bool gone_ = false;
  CursorQuery query_;
};

// For keys that come from elsewhere while the screen is on the terminal
// (answers piped in): the wait before each read, where the held signals
// come through. Repaints after a resize, stops when asked to and paints
// anew when continued in the foreground (in the background it goes on,
// needing no keys from the terminal, and paints its next screen whole);
// returns once fd has input (nothing) or with the key a signal stands for
// (kBreak for an interrupt, Ctrl+C on the terminal included; kHangUp).
std::optional<KeyEvent> WaitForInputFromElsewhere(TerminalSession& session, TerminalDisplay& display, int fd);

// The same keys' delay: waits about micros microseconds for nothing but the
// held signals, repainting as above; returns early with the key a signal
// stands for, nothing when the time has passed.
std::optional<KeyEvent> DelayFromElsewhere(TerminalSession& session, TerminalDisplay& display,
                                           std::int64_t micros);

// The two waits above as plain keys take them.
PlainKeysOptions WaitsOfKeysFromElsewhere(TerminalSession& session, TerminalDisplay& display, int fd);

#endif  // KAVRO_COMMON_TERMINAL_TERMINAL_KEYS_H_
