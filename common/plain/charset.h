#ifndef KAVRO_COMMON_TERMINAL_CHARSET_H_
#define KAVRO_COMMON_TERMINAL_CHARSET_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// How code page 437 bytes meet the character set of the user's terminal
// (or of redirected output): what to write for each byte, and which byte a
// typed character stands for. Under UTF-8 every glyph is written as itself;
// on a code-page-437 terminal the byte goes out as it is (but 0x9B, which
// the Linux console takes as CSI: a lookalike); elsewhere the glyph in the
// local character set, or an ASCII lookalike. No byte is ever written as a
// control character, C1 controls (0x80-0x9F in 8-bit sets) included.
class Charset {
 public:
  // UTF-8, which needs no converter (charset_utf8.cc, also where there is
  // no iconv: the redirected streams of the Windows programs).
  static Charset Utf8();
  // Code page 437 itself, which needs no converter either: as
  // ForCodeset("IBM437") gives it, each byte its own glyph (those that a
  // terminal would take as controls as lookalikes) and typed as itself.
  // The Windows console's own line mode gives typed answers in it.
  static Charset Cp437();
  // For a codeset name as nl_langinfo(CODESET) gives it ("UTF-8", "IBM437",
  // "ISO-8859-1", "ANSI_X3.4-1968").
  static Charset ForCodeset(std::string_view codeset);
  // For the character set of the locale the environment names, found on
  // first use (building its tables takes a few hundred conversions) and
  // kept for the rest of the run.
  static const Charset& FromEnvironment();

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

#endif  // KAVRO_COMMON_TERMINAL_CHARSET_H_
