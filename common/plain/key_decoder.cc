#include "common/plain/key_decoder.h"

#include <utility>

#include "common/console/cp437.h"

namespace {

// What the terminals send for the editing keys, with the cursor keys in
// normal mode and the keypad numeric, as the program sets them at start.
// ESC O C and ESC O D are Ctrl+Right and Ctrl+Left: PuTTY sends them so in
// normal cursor mode (an xterm sends them for plain arrows only in
// application mode, which the program switches off).
constexpr KeySequence kSequences[] = {
    // Arrows: every family.
    {"\x1b[A", Key::kUp},
    {"\x1b[B", Key::kDown},
    {"\x1b[C", Key::kRight},
    {"\x1b[D", Key::kLeft},
    {"\x1bOA", Key::kUp},
    {"\x1bOB", Key::kDown},
    // Home and End: xterm, VTE, Konsole (ESC [ H, ESC [ F; ESC O H, ESC O F
    // in application mode); Linux console, PuTTY, tmux, screen (ESC [ 1 ~,
    // ESC [ 4 ~); rxvt (ESC [ 7 ~, ESC [ 8 ~); PuTTY's rxvt mode (ESC O w).
    {"\x1b[H", Key::kHome},
    {"\x1b[1~", Key::kHome},
    {"\x1b[7~", Key::kHome},
    {"\x1bOH", Key::kHome},
    {"\x1b[F", Key::kEnd},
    {"\x1b[4~", Key::kEnd},
    {"\x1b[8~", Key::kEnd},
    {"\x1bOF", Key::kEnd},
    {"\x1bOw", Key::kEnd},
    {"\x1b[2~", Key::kInsert},
    {"\x1b[3~", Key::kDelete},
    // Ctrl+Left, Ctrl+Right: xterm modifier form (also VTE, Konsole,
    // tmux, newer PuTTY), its older form without the 1, rxvt, PuTTY.
    {"\x1b[1;5D", Key::kCtrlLeft},
    {"\x1b[1;5C", Key::kCtrlRight},
    {"\x1b[5D", Key::kCtrlLeft},
    {"\x1b[5C", Key::kCtrlRight},
    {"\x1bO5D", Key::kCtrlLeft},
    {"\x1bO5C", Key::kCtrlRight},
    {"\x1bOd", Key::kCtrlLeft},
    {"\x1bOc", Key::kCtrlRight},
    {"\x1bOD", Key::kCtrlLeft},
    {"\x1bOC", Key::kCtrlRight},
    // Ctrl+End: xterm modifier forms, rxvt. (Ctrl+K is its other binding.)
    {"\x1b[1;5F", Key::kCtrlEnd},
    {"\x1b[5F", Key::kCtrlEnd},
    {"\x1bO5F", Key::kCtrlEnd},
    {"\x1b[4;5~", Key::kCtrlEnd},
    {"\x1b[8;5~", Key::kCtrlEnd},
    {"\x1b[8^", Key::kCtrlEnd},
    {"\x1b[4^", Key::kCtrlEnd},
    // st (stterm) in the keypad's normal mode: Insert and Delete as the
    // editing functions it would obey itself (insert mode set, delete a
    // character), Ctrl+End as erase below.
    {"\x1b[4h", Key::kInsert},
    {"\x1b[P", Key::kDelete},
    {"\x1b[J", Key::kCtrlEnd},
    // The keypad's Enter, should a terminal keep the keypad in application mode.
    {"\x1bOM", Key::kEnter},
};

constexpr std::size_t kLongestSequence = 32;
// An answer is short; a longer string is no answer of ours.
constexpr std::size_t kLongestString = 64;

}  // namespace

std::span<const KeySequence> KnownKeySequences() { return kSequences; }

KeyDecoder::KeyDecoder(Charset charset, Escape escape) : charset_(std::move(charset)), escape_(escape) {}

namespace {

// What a key does with Alt held.
DecodedKey WithAlt(const DecodedKey& key) {
  switch (key.event.key) {
    case Key::kCharacter:
      if (key.event.ch == 'b' || key.event.ch == 'B') return {{Key::kCtrlLeft, 0}};
      if (key.event.ch == 'f' || key.event.ch == 'F') return {{Key::kCtrlRight, 0}};
      break;
    case Key::kLeft:
    case Key::kRight:
    case Key::kUp:
    case Key::kDown:
    case Key::kHome:
    case Key::kEnd:
    case Key::kCtrlLeft:
    case Key::kCtrlRight:
    case Key::kEscape:
    case Key::kBreak:
      return {key.event};
    default:
      break;
  }
  return {{Key::kUnknown, 0}};  // nothing at all
}

}  // namespace

void KeyDecoder::Emit(DecodedKey key, std::vector<DecodedKey>& out) {
  out.push_back(std::exchange(alt_, false) ? WithAlt(key) : key);
}

void KeyDecoder::Feed(std::string_view bytes, std::vector<DecodedKey>& out) {
  for (char c : bytes) Byte(static_cast<std::uint8_t>(c), out);
}

void KeyDecoder::TimeOut(std::vector<DecodedKey>& out) {
  switch (state_) {
    case State::kGround:
      return;
    case State::kEscape:
      Emit({{Key::kEscape, 0}}, out);
      break;
    case State::kUtf8:
      Emit({{Key::kRefused, 0}}, out);
      break;
    default:
      Emit({{Key::kUnknown, 0}}, out);
      break;
  }
  Discard();
}

void KeyDecoder::Discard() {
  state_ = State::kGround;
  sequence_.clear();
  afterCr_ = false;
  alt_ = false;
}

void KeyDecoder::Complete(std::vector<DecodedKey>& out) {
  if (sequence_.starts_with("\x1b[?") && sequence_.ends_with('c')) {
    // The device attributes: an answer, never a key, with Alt or without.
    alt_ = false;
    out.push_back({.event = {Key::kUnknown, 0}, .answer = {TerminalAnswer::Kind::kAttributes, ""}});
    state_ = State::kGround;
    sequence_.clear();
    return;
  }
  Key key = Key::kUnknown;
  for (const KeySequence& s : kSequences) {
    if (s.bytes == sequence_) key = s.key;
  }
  Emit({{key, 0}}, out);
  state_ = State::kGround;
  sequence_.clear();
}

void KeyDecoder::CompleteString(std::vector<DecodedKey>& out) {
  TerminalAnswer answer;
  if (sequence_.size() < kLongestString) answer = {TerminalAnswer::Kind::kString, sequence_.substr(1)};
  out.push_back({.event = {Key::kUnknown, 0}, .answer = answer});
  state_ = State::kGround;
  sequence_.clear();
}

// A byte that cannot belong to the sequence: what came so far is swallowed.
void KeyDecoder::Abandon(std::vector<DecodedKey>& out) {
  Emit({{state_ == State::kUtf8 ? Key::kRefused : Key::kUnknown, 0}}, out);
  state_ = State::kGround;
  sequence_.clear();
}

// A byte goes to the state it finds; a state whose sequence it cannot
// belong to says so, and the byte then counts on its own.
void KeyDecoder::Byte(std::uint8_t b, std::vector<DecodedKey>& out) {
  const bool afterCr = std::exchange(afterCr_, false);
  bool taken = true;
  switch (state_) {
    case State::kGround:
      if (b == '\n' && afterCr) return;  // CR LF is one Enter
      Ground(b, out);
      return;
    case State::kEscape:
      AfterEscape(b, out);
      return;
    case State::kCsi:
      taken = InCsi(b, out);
      break;
    case State::kSs3:
      taken = InSs3(b, out);
      break;
    case State::kLinuxFunctionKey:
      taken = InLinuxFunctionKey(b, out);
      break;
    case State::kString:
      InString(b, out);
      return;
    case State::kStringEscape:
      InStringEscape(b, out);
      return;
    case State::kUtf8:
      taken = InUtf8(b, out);
      break;
  }
  if (taken) return;
  // The byte broke off a sequence: that much is swallowed, and the byte
  // counts on its own.
  Abandon(out);
  Ground(b, out);
}

void KeyDecoder::AfterEscape(std::uint8_t b, std::vector<DecodedKey>& out) {
  if (b == '[' || b == 'O') {
    sequence_.push_back(static_cast<char>(b));
    state_ = b == '[' ? State::kCsi : State::kSs3;
    return;
  }
  if ((b == 'P' || b == ']') && !alt_ && escape_ == Escape::kAltPrefix) {
    // A DCS or OSC string: an answer of the terminal (Alt+P and Alt+]
    // would be swallowed anyway).
    sequence_.push_back(static_cast<char>(b));
    state_ = State::kString;
    return;
  }
  if (escape_ == Escape::kKeyOfItsOwn) {
    // Esc, then whatever came right behind it (another Esc begins anew).
    Emit({{Key::kEscape, 0}}, out);
  } else if (alt_) {
    // ESC ESC and no sequence: Alt+Esc, then the byte on its own (a third
    // ESC begins anew).
    Emit({{Key::kEscape, 0}}, out);
  } else if (b == 0x1B) {
    alt_ = true;  // ESC ESC: Alt with the key whose sequence follows, or with Esc
    return;
  } else {
    alt_ = true;  // the key that came right behind the ESC, with Alt
  }
  state_ = State::kGround;
  sequence_.clear();
  Ground(b, out);
}

bool KeyDecoder::InCsi(std::uint8_t b, std::vector<DecodedKey>& out) {
  if (sequence_ == "\x1b[" && b == '[') {  // Linux console F1-F5: ESC [ [ A-E
    sequence_.push_back('[');
    state_ = State::kLinuxFunctionKey;
    return true;
  }
  // rxvt ends its Shift forms with '$', an intermediate byte elsewhere.
  if (b >= 0x20 && b <= 0x3F && b != '$') {
    if (sequence_.size() < kLongestSequence) sequence_.push_back(static_cast<char>(b));
    return true;
  }
  if (b == '$' || (b >= 0x40 && b <= 0x7E)) {
    sequence_.push_back(static_cast<char>(b));
    Complete(out);
    return true;
  }
  return false;
}

bool KeyDecoder::InSs3(std::uint8_t b, std::vector<DecodedKey>& out) {
  if ((b >= '0' && b <= '9') || b == ';') {
    if (sequence_.size() < kLongestSequence) sequence_.push_back(static_cast<char>(b));
    return true;
  }
  return InLinuxFunctionKey(b, out);
}

// The final byte, and nothing before it.
bool KeyDecoder::InLinuxFunctionKey(std::uint8_t b, std::vector<DecodedKey>& out) {
  if (b < 0x40 || b > 0x7E) return false;
  sequence_.push_back(static_cast<char>(b));
  Complete(out);
  return true;
}

void KeyDecoder::InString(std::uint8_t b, std::vector<DecodedKey>& out) {
  if (b == 0x1B) {
    state_ = State::kStringEscape;
  } else if (b == 0x07 && sequence_[1] == ']') {
    CompleteString(out);
  } else if (b == 0x18 || b == 0x1A) {
    Abandon(out);  // CAN and SUB cancel a string
  } else if (sequence_.size() <= kLongestString) {
    sequence_.push_back(static_cast<char>(b));
  }
}

void KeyDecoder::InStringEscape(std::uint8_t b, std::vector<DecodedKey>& out) {
  if (b == '\\') {
    CompleteString(out);
    return;
  }
  // Not ST: the string is swallowed, and the ESC begins anew.
  Abandon(out);
  state_ = State::kEscape;
  sequence_.push_back(0x1B);
  Byte(b, out);
}

bool KeyDecoder::InUtf8(std::uint8_t b, std::vector<DecodedKey>& out) {
  if (!Utf8Decoder::IsContinuation(b)) return false;
  const Utf8Decoder::Step step = utf8_.Continue(b);
  if (step == Utf8Decoder::Step::kMore) return true;
  state_ = State::kGround;
  const auto byte = step == Utf8Decoder::Step::kCharacter ? Cp437ByteOf(utf8_.character()) : std::nullopt;
  if (byte) {
    Emit({{Key::kCharacter, *byte}}, out);
  } else {
    Emit({{Key::kRefused, 0}}, out);
  }
  return true;
}

void KeyDecoder::Ground(std::uint8_t b, std::vector<DecodedKey>& out) {
  if (b == 0x1B) {
    state_ = State::kEscape;
    sequence_.clear();
    sequence_.push_back(0x1B);
    return;
  }
  if (b < 0x20 || b == 0x7F) {
    Control(b, out);
    return;
  }
  if (b < 0x80) {
    Emit({{Key::kCharacter, b}}, out);
    return;
  }
  if (!charset_.utf8()) {
    if (auto byte = charset_.TypedByte(b)) {
      Emit({{Key::kCharacter, *byte}}, out);
    } else {
      Emit({{Key::kRefused, 0}}, out);
    }
    return;
  }
  if (!utf8_.Start(b)) {
    Emit({{Key::kRefused, 0}}, out);
    return;
  }
  state_ = State::kUtf8;
}

void KeyDecoder::Control(std::uint8_t b, std::vector<DecodedKey>& out) {
  switch (b) {
    case '\r':
      afterCr_ = true;
      Emit({{Key::kEnter, 0}}, out);
      return;
    case '\n':
      Emit({{Key::kEnter, 0}}, out);
      return;
    case 0x08:
    case 0x7F:
      Emit({{Key::kBackspace, 0}}, out);
      return;
    case '\t':
      Emit({{Key::kTab, 0}}, out);
      return;
    case 0x03:
      Emit({{Key::kBreak, 0}}, out);
      return;
    case 0x0B:  // Ctrl+K, for terminals that cannot send Ctrl+End
      Emit({{Key::kCtrlEnd, 0}}, out);
      return;
    case 0x0C:
      Emit({.event = {Key::kUnknown, 0}, .redraw = true}, out);
      return;
    case 0x1A:  // Ctrl+Z
      Emit({.event = {Key::kUnknown, 0}, .suspend = true}, out);
      return;
    default:
      Emit({{Key::kUnknown, 0}}, out);
      return;
  }
}
