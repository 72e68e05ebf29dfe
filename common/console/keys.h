#ifndef KAVRO_COMMON_CONSOLE_KEYS_H_
#define KAVRO_COMMON_CONSOLE_KEYS_H_

#include <cstdint>

// What the line editor can be told by the keyboard, whatever sent it.
enum class Key : std::uint8_t {
  kCharacter,  // a printable code page 437 byte, in KeyEvent::ch
  kEnter,
  kBackspace,
  kDelete,
  kInsert,
  kLeft,
  kRight,
  kUp,
  kDown,
  kHome,
  kEnd,
  kCtrlLeft,
  kCtrlRight,
  kCtrlEnd,
  kEscape,
  kTab,
  kBreak,       // Ctrl+C or Ctrl+Break: "*Break*" and the program ends
  kEndOfInput,  // redirected input ran out: the program ends, nothing more written
  kHangUp,      // the terminal went away or a termination signal came
  kRefused,     // a typed character that code page 437 lacks: the console beeps
  // Redirected input that is UTF-16 or UTF-32 text (KeyEvent::ch: 16 or
  // 32), whose bytes are no answers: refused, and the input ends with it.
  kWideText,
  kUnknown,  // a sequence the decoder swallowed; the editor ignores it
};

struct KeyEvent {
  Key key = Key::kUnknown;
  std::uint8_t ch = 0;
  bool operator==(const KeyEvent&) const = default;
};

#endif  // KAVRO_COMMON_CONSOLE_KEYS_H_
