#ifndef KAVRO_COMMON_PLAIN_KEY_DECODER_H_
#define KAVRO_COMMON_PLAIN_KEY_DECODER_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/console/keys.h"
#include "common/console/utf8_decoder.h"
#include "common/plain/charset.h"

// One escape sequence of the decoder's table and the key it stands for.
struct KeySequence {
  std::string_view bytes;
  Key key;
};

// Every escape sequence the decoder knows, so that tests can hold each one
// to a terminal that sends it.
std::span<const KeySequence> KnownKeySequences();

// What a terminal answers to the program's questions (CursorQuery, which
// knows what they mean): they come among the keys, and are never keys
// themselves.
struct TerminalAnswer {
  enum class Kind {
    kNone,
    // A short DCS or OSC string: text is its introducer ('P' or ']') and
    // what follows, up to its end.
    kString,
    kAttributes,  // the primary device attributes (DA1), which end the answers
  };
  Kind kind = Kind::kNone;
  std::string text;
  bool operator==(const TerminalAnswer&) const = default;
};

struct DecodedKey {
  KeyEvent event;
  // Ctrl+L: the user asks for the screen to be painted anew; event is kUnknown.
  bool redraw = false;
  // Ctrl+Z: the user asks for the program to stop (job control); event is
  // kUnknown.
  bool suspend = false;
  // Not a key but an answer of the terminal; event is kUnknown.
  TerminalAnswer answer{};
  bool operator==(const DecodedKey&) const = default;
};

// Turns the bytes a terminal sends into keys. Escape sequences are looked
// up in one table that holds the forms of xterm and its kin (VTE, Konsole,
// Windows Terminal, iTerm2), rxvt, the Linux console, PuTTY, tmux and
// screen, st; any other sequence is swallowed whole and comes out as one
// kUnknown. The terminal's answers (a short DCS or OSC string, or the
// device attributes) come out as answers, longer strings are swallowed. The decoder knows no time: when
// Pending() after the bytes at hand, the caller waits a little for more and calls TimeOut() if none come,
// which makes a lone ESC the Esc key.
//
// Alt: ESC followed, before that wait is over, by a key is the key with Alt,
// as terminals send it (xterm once the program asked it to). Alt+b and
// Alt+f move a word left and right, as in a shell, and come out as
// Ctrl+Left and Ctrl+Right; the cursor keys and Esc with Alt are the keys
// themselves (rxvt sends Alt+Left as ESC ESC [ D); any other key with Alt is
// swallowed, so that it does not touch the line. Ctrl+C is Break whatever
// is held with it.
class KeyDecoder {
 public:
  enum class Escape {
    kAltPrefix,
    // Keys typed into a terminal's own line mode come with the whole line,
    // where no wait can tell Alt+x from Esc and then x: ESC followed by a
    // character is Esc, and the character counts on its own.
    kKeyOfItsOwn,
  };
  explicit KeyDecoder(Charset charset, Escape escape = Escape::kAltPrefix);

  void Feed(std::string_view bytes, std::vector<DecodedKey>& out);
  // An ESC, a sequence or a UTF-8 character is begun but not finished.
  bool Pending() const { return state_ != State::kGround; }
  void TimeOut(std::vector<DecodedKey>& out);
  // Forgets a begun sequence (type-ahead is being discarded).
  void Discard();

 private:
  enum class State { kGround, kEscape, kCsi, kSs3, kLinuxFunctionKey, kUtf8, kString, kStringEscape };

  void Byte(std::uint8_t b, std::vector<DecodedKey>& out);
  // A byte in each state but the ground; those that return a bool say
  // whether the byte belongs to the sequence begun (false: it breaks it
  // off, and Byte takes it on its own).
  void AfterEscape(std::uint8_t b, std::vector<DecodedKey>& out);
  bool InCsi(std::uint8_t b, std::vector<DecodedKey>& out);
  bool InSs3(std::uint8_t b, std::vector<DecodedKey>& out);
  bool InLinuxFunctionKey(std::uint8_t b, std::vector<DecodedKey>& out);
  void InString(std::uint8_t b, std::vector<DecodedKey>& out);
  void InStringEscape(std::uint8_t b, std::vector<DecodedKey>& out);
  bool InUtf8(std::uint8_t b, std::vector<DecodedKey>& out);
  // Every key goes out through here, with Alt applied when it was held.
  void Emit(DecodedKey key, std::vector<DecodedKey>& out);
  void Ground(std::uint8_t b, std::vector<DecodedKey>& out);
  void Control(std::uint8_t b, std::vector<DecodedKey>& out);
  void Complete(std::vector<DecodedKey>& out);
  void Abandon(std::vector<DecodedKey>& out);
  // A DCS or OSC string has ended (with ST, or BEL for an OSC).
  void CompleteString(std::vector<DecodedKey>& out);

  Charset charset_;
  Escape escape_;
  State state_ = State::kGround;
  bool alt_ = false;  // the key being decoded came after an ESC
  std::string sequence_;
  bool afterCr_ = false;
  Utf8Decoder utf8_;
};

#endif  // KAVRO_COMMON_PLAIN_KEY_DECODER_H_
