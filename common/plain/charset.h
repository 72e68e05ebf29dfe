#ifndef KAVRO_COMMON_PLAIN_CHARSET_H_
#define KAVRO_COMMON_PLAIN_CHARSET_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// How code page 437 bytes meet the character set of the user's terminal
// (or of redirected output): what to write for each byte, and which byte a
// typed character stands for. Under UTF-8 every glyph is written as itself;
// on a code-page-437 terminal the byte goes out as it is (but 0x9B, which
// the Linux console takes as CSI: a lookalike); elsewhere the glyph in the
// local character set, or an ASCII lookalike. No byte is ever written as a
// control character, C1 controls (0x80-0x9F in 8-bit sets) included.
//
// The two sets that need no converter are here; the locale's, which a
// POSIX system's converter tells, are common/terminal/locale_charset.h's.
class Charset {
 public:
  // UTF-8 (also the redirected streams of the Windows programs).
  static Charset Utf8();
  // Code page 437 itself: as a converter gives it for "IBM437", each byte
  // its own glyph (those that a terminal would take as controls as
  // lookalikes) and typed as itself. The Windows console's own line mode
  // gives typed answers in it.
  static Charset Cp437();
  // Another single-byte character set, as a converter finds it: what to
  // write for each byte, and the code page 437 byte that each byte read
  // from the keyboard stands for (-1: none).
  static Charset SingleByte(bool ascii, const std::array<std::string, 256>& glyphs,
                            const std::array<std::int16_t, 256>& typed);

  bool utf8() const { return utf8_; }
  // Plain ASCII, as in the C and POSIX locales.
  bool ascii() const { return ascii_; }
  // What to write to show the byte; never empty, never a control character.
  const std::string& Glyph(std::uint8_t byte) const { return glyphs_[byte]; }
  // The byte shows as a plain space.
  bool IsBlank(std::uint8_t byte) const { return glyphs_[byte] == " "; }
  // In a single-byte character set: the code page 437 byte that a byte
  // read from the keyboard stands for, if code page 437 has the character.
  // (UTF-8 input is decoded by the key decoder.)
  std::optional<std::uint8_t> TypedByte(std::uint8_t byte) const;

 private:
  bool utf8_ = true;
  bool ascii_ = false;
  std::array<std::string, 256> glyphs_;
  std::array<std::int16_t, 256> typed_{};  // -1 where refused
};

#endif  // KAVRO_COMMON_PLAIN_CHARSET_H_
