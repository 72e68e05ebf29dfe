#ifndef KAVRO_COMMON_TERMINAL_KEY_DECODER_H_
#define KAVRO_COMMON_TERMINAL_KEY_DECODER_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/console/keys.h"
#include "common/console/utf8_decoder.h"
#include "common/terminal/charset.h"

// One escape sequence of the decoder's table and the key it stands for.
struct KeySequence {
  std::string_view bytes;
  Key key;
};

// Every escape sequence the decoder knows, so that tests can hold each one
// to a terminal that sends it.
std::span<const KeySequence> KnownKeySequences();

struct DecodedKey {
  KeyEvent event;
  // A typed character that code page 437 lacks (or a broken UTF-8
  // sequence): refused with a beep; event is kUnknown.
  bool refused = false;
  // Ctrl+L: the user asks for the screen to be painted anew; event is kUnknown.
  bool redraw = false;
  bool operator==(const DecodedKey&) const = default;
};

// Turns the bytes a terminal sends into keys. Escape sequences are looked
// up in one table that holds the forms of xterm and its kin (VTE, Konsole,
// Windows Terminal, iTerm2), rxvt, the Linux console, PuTTY, tmux and
// screen; any other sequence is swallowed whole and comes out as one
// kUnknown. The decoder knows no time: when Pending() after the bytes at
// hand, the caller waits a little for more and calls TimeOut() if none
// come, which makes a lone ESC the Esc key.
class KeyDecoder {
 public:
  explicit KeyDecoder(Charset charset);

  void Feed(std::string_view bytes, std::vector<DecodedKey>& out);
  // An ESC, a sequence or a UTF-8 character is begun but not finished.
  bool Pending() const { return state_ != State::kGround; }
  void TimeOut(std::vector<DecodedKey>& out);
  // Forgets a begun sequence (type-ahead is being discarded).
  void Discard();

 private:
  enum class State { kGround, kEscape, kCsi, kSs3, kLinuxFunctionKey, kUtf8 };

  void Byte(std::uint8_t b, std::vector<DecodedKey>& out);
  void Ground(std::uint8_t b, std::vector<DecodedKey>& out);
  void Control(std::uint8_t b, std::vector<DecodedKey>& out);
  void Complete(std::vector<DecodedKey>& out);
  void Abandon(std::vector<DecodedKey>& out);

  Charset charset_;
  State state_ = State::kGround;
  std::string sequence_;
  bool afterCr_ = false;
  Utf8Decoder utf8_;
};

#endif  // KAVRO_COMMON_TERMINAL_KEY_DECODER_H_
