// The character sets that need no converter, built when the program is
// compiled, and the tables of one that a converter found.
#include "common/plain/charset.h"

#include "common/console/cp437.h"

namespace {

using Tables = Charset::Tables;

// The glyph of a byte as the character in UTF-8 (code page 437's are all
// below U+10000), or as one byte of a single-byte character set.
constexpr void SetGlyph(Tables& tables, int byte, char32_t ch) {
  Tables::Bytes glyph;
  auto put = [&](char32_t value) { glyph.text[glyph.size++] = static_cast<char>(value); };
  if (ch < 0x80) {
    put(ch);
  } else if (ch < 0x800) {
    put(0xC0 | (ch >> 6));
    put(0x80 | (ch & 0x3F));
  } else {
    put(0xE0 | (ch >> 12));
    put(0x80 | ((ch >> 6) & 0x3F));
    put(0x80 | (ch & 0x3F));
  }
  tables.glyphs[byte] = glyph;
  tables.blank[byte] = ch == U' ';
}

constexpr void SetByte(Tables& tables, int byte, char single) {
  Tables::Bytes glyph;
  glyph.text[0] = single;
  glyph.size = 1;
  tables.glyphs[byte] = glyph;
  tables.blank[byte] = single == ' ';
}

constexpr Tables Utf8Tables() {
  Tables tables;
  tables.utf8 = true;
  for (int b = 0; b < 256; ++b) {
    SetGlyph(tables, b, Cp437Glyph(static_cast<std::uint8_t>(b)));
    tables.typed[b] = static_cast<std::int16_t>(b >= 0x20 && b < 0x7F ? b : -1);
  }
  return tables;
}

constexpr Tables Cp437Tables() {
  Tables tables;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    // The control range, DEL, and 0x9B, which the Linux console takes as CSI.
    const bool control = b < 0x20 || b == 0x7F || b == 0x9B;
    SetByte(tables, b, control ? Cp437AsciiLookalike(byte) : static_cast<char>(byte));
    tables.typed[b] = static_cast<std::int16_t>(b >= 0x20 && b != 0x7F ? b : -1);
  }
  return tables;
}

// Printable ASCII as itself, every other byte as its lookalike; only
// printable ASCII is typed.
constexpr Tables AsciiTables() {
  Tables tables;
  tables.ascii = true;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    const bool printable = b >= 0x20 && b < 0x7F;
    SetByte(tables, b, printable ? static_cast<char>(byte) : Cp437AsciiLookalike(byte));
    tables.typed[b] = static_cast<std::int16_t>(printable ? b : -1);
  }
  return tables;
}

constexpr Tables kUtf8 = Utf8Tables();
constexpr Tables kCp437 = Cp437Tables();
constexpr Tables kAscii = AsciiTables();

}  // namespace

Charset Charset::Utf8() { return Charset(kUtf8); }
Charset Charset::Cp437() { return Charset(kCp437); }
Charset Charset::Ascii() { return Charset(kAscii); }

Charset Charset::SingleByte(bool ascii, const std::array<std::string, 256>& glyphs,
                            const std::array<std::int16_t, 256>& typed) {
  auto tables = std::make_shared<Tables>();
  tables->ascii = ascii;
  tables->typed = typed;
  for (int b = 0; b < 256; ++b) {
    const std::string& glyph = glyphs[b];
    // No single-byte set's character takes more; a lookalike otherwise.
    if (glyph.empty() || glyph.size() > sizeof(Tables::Bytes::text)) {
      SetByte(*tables, b, Cp437AsciiLookalike(static_cast<std::uint8_t>(b)));
      continue;
    }
    Tables::Bytes bytes;
    glyph.copy(bytes.text, glyph.size());
    bytes.size = static_cast<std::uint8_t>(glyph.size());
    tables->glyphs[b] = bytes;
    tables->blank[b] = glyph == " ";
  }
  return Charset(std::shared_ptr<const Tables>(std::move(tables)));
}

std::optional<std::uint8_t> Charset::TypedByte(std::uint8_t byte) const {
  if (tables_->typed[byte] < 0) return std::nullopt;
  return static_cast<std::uint8_t>(tables_->typed[byte]);
}
