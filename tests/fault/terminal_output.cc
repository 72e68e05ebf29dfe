#include "tests/fault/terminal_output.h"

#include <cstdint>

namespace {

std::string Describe(std::string_view output, size_t at, size_t length, std::string_view what) {
  std::string shown;
  for (char c : output.substr(at, length)) {
    const auto b = static_cast<unsigned char>(c);
    // A blank lies outside this range and shows as \x20, ESC as \x1B, so the report itself sends
    // no control bytes to a terminal.
    if (b >= 0x21 && b < 0x7F) {
      shown += c;
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      shown += "\\x";
      shown += kHex[b >> 4];
      shown += kHex[b & 15];
    }
  }
  return std::string(what) + " at byte " + std::to_string(at) + ": " + shown;
}

// A control sequence the back end writes: CSI, an optional '?', numbers
// separated by ';', an optional space, and the final byte. Returns its
// length, or 0 when it is not one of them.
size_t KnownCsi(std::string_view rest) {
  size_t i = 2;  // ESC [
  const bool isPrivate = i < rest.size() && rest[i] == '?';
  if (isPrivate) ++i;
  while (i < rest.size() && ((rest[i] >= '0' && rest[i] <= '9') || rest[i] == ';')) ++i;
  const bool space = i < rest.size() && rest[i] == ' ';
  if (space) ++i;
  if (i >= rest.size()) return 0;
  const char final = rest[i];
  const std::string_view plain = "HdABCDGmrcKX";  // c: the device attributes asked for; K, X: erases
  bool known;
  if (isPrivate) {
    known = !space && std::string_view("hlcsr").find(final) != std::string_view::npos;
  } else if (space) {
    known = final == 'q';  // cursor shape
  } else {
    known = plain.find(final) != std::string_view::npos;
  }
  return known ? i + 1 : 0;
}

// The length of a UTF-8 encoded printable character at the start, or 0.
size_t PrintableCharacter(std::string_view rest) {
  const auto b = static_cast<unsigned char>(rest[0]);
  if (b >= 0x20 && b < 0x7F) return 1;
  size_t length;
  char32_t value;
  // 0xC0 and 0xC1 could only begin overlong forms of ASCII, and 0x80 to 0xBF only continue a
  // character.
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
    value = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    value = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    value = b & 0x07;
  } else {
    return 0;
  }
  if (rest.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    const auto c = static_cast<unsigned char>(rest[i]);
    if ((c & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 98 BA goes 0x2, 0x98, 0x263A.
    value = value << 6 | (c & 0x3F);
  }
  // Refuses overlong forms: E0 80 80 has the right bit pattern but gives 0, below 0x800.
  const char32_t minimum = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  if (value <= 0x9F) return 0;  // the C1 controls
  return length;
}

}  // namespace

std::string ForeignTerminalOutput(std::string_view output) {
  size_t at = 0;
  while (at < output.size()) {
    const std::string_view rest = output.substr(at);
    const char c = rest[0];
    if (c == '\r' || c == '\n' || c == '\b' || c == '\a') {
      ++at;
    } else if (c == '\x1b') {
      if (rest.size() >= 2 && (rest[1] == '>' || rest[1] == 'D')) {
        at += 2;
      } else if (rest.size() >= 2 && rest[1] == ']') {
        // The operating system commands the back end sends: the question
        // for the cursor's colour, its light grey, and the terminal's own
        // given back as the terminal gave it (the test terminal's).
        size_t length = 0;
        for (std::string_view known :
             {"\x1b]12;?\a", "\x1b]12;rgb:aa/aa/aa\a", "\x1b]12;rgb:ffff/ffff/ffff\a"}) {
          if (rest.starts_with(known)) length = known.size();
        }
        if (length == 0) return Describe(output, at, 16, "unknown operating system command");
        // Some terminals read an OSC up to the next ESC, whatever ended it.
        if (length >= rest.size() || rest[length] != '\x1b') {
          return Describe(output, at, length, "an operating system command that no ESC follows");
        }
        at += length;
      } else if (rest.starts_with("\x1bP$q q\x1b\\")) {
        at += 8;  // the question for the cursor's style
      } else if (rest.size() >= 2 && rest[1] == '[') {
        const size_t length = KnownCsi(rest);
        if (length == 0) return Describe(output, at, 16, "unknown control sequence");
        at += length;
      } else {
        return Describe(output, at, 8, "unknown escape");
      }
    } else if (const size_t length = PrintableCharacter(rest); length > 0) {
      at += length;
    } else {
      return Describe(output, at, 8, "a control or a broken character");
    }
  }
  return "";
}
