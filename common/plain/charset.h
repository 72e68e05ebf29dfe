#ifndef KAVRO_COMMON_PLAIN_CHARSET_H_
#define KAVRO_COMMON_PLAIN_CHARSET_H_

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// How code page 437 bytes meet the character set of the user's terminal
// (or of redirected output): what to write for each byte, and which byte a
// typed character stands for. Under UTF-8 every glyph is written as itself;
// on a code-page-437 terminal the byte goes out as it is (but 0x9B, which
// the Linux console takes as CSI: a lookalike); elsewhere the glyph in the
// local character set, or an ASCII lookalike. No byte is ever written as a
// control character, C1 controls (0x80-0x9F in 8-bit sets) included.
//
// A Charset is a handle on its tables, cheap to copy: those of UTF-8,
// ASCII and code page 437 are built when the program is compiled, and one
// made by a converter is shared by every copy. The sets that need no
// converter are here; the locale's, which a POSIX system's converter
// tells, are common/terminal/locale_charset.h's.
class Charset {
 public:
  // The tables of one character set.
  struct Tables {
    struct Bytes {
      char text[7] = {};
      std::uint8_t size = 0;
    };
    std::array<Bytes, 256> glyphs{};
    std::array<bool, 256> blank{};
    std::array<std::int16_t, 256> typed{};  // -1 where refused
    bool utf8 = false;
    bool ascii = false;
  };

  // UTF-8 (also the redirected streams of the Windows programs).
  static Charset Utf8();
  // Code page 437 itself: as a converter gives it for "IBM437", each byte
  // its own glyph (those that a terminal would take as controls as
  // lookalikes) and typed as itself. The Windows console's own line mode
  // gives typed answers in it.
  static Charset Cp437();
  // ASCII, as in the C and POSIX locales, as a converter gives it for
  // "ANSI_X3.4-1968": printable ASCII as itself, every other byte as its
  // lookalike, only printable ASCII typed.
  static Charset Ascii();
  // Another single-byte character set, as a converter finds it: what to
  // write for each byte, and the code page 437 byte that each byte read
  // from the keyboard stands for (-1: none).
  static Charset SingleByte(bool ascii, const std::array<std::string, 256>& glyphs,
                            const std::array<std::int16_t, 256>& typed);

  bool utf8() const { return tables_->utf8; }
  // Plain ASCII, as in the C and POSIX locales.
  bool ascii() const { return tables_->ascii; }
  // What to write to show the byte; never empty, never a control character.
  std::string_view Glyph(std::uint8_t byte) const {
    const Tables::Bytes& glyph = tables_->glyphs[byte];
    return {glyph.text, glyph.size};
  }
  // The byte shows as a plain space.
  bool IsBlank(std::uint8_t byte) const { return tables_->blank[byte]; }
  // In a single-byte character set: the code page 437 byte that a byte
  // read from the keyboard stands for, if code page 437 has the character.
  // (UTF-8 input is decoded by the key decoder.)
  std::optional<std::uint8_t> TypedByte(std::uint8_t byte) const;

 private:
  explicit Charset(const Tables& tables) : tables_(&tables) {}
  explicit Charset(std::shared_ptr<const Tables> owned) : owned_(std::move(owned)), tables_(owned_.get()) {}

  std::shared_ptr<const Tables> owned_;  // empty for the built-in tables
  const Tables* tables_;
};

#endif  // KAVRO_COMMON_PLAIN_CHARSET_H_
