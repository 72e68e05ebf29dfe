#include "common/plain/charset.h"

#include "common/console/cp437.h"

Charset Charset::Utf8() {
  Charset charset;
  for (int b = 0; b < 256; ++b) {
    AppendUtf8(charset.glyphs_[b], Cp437Glyph(static_cast<std::uint8_t>(b)));
    charset.typed_[b] = (b >= 0x20 && b < 0x7F) ? static_cast<std::int16_t>(b) : -1;
  }
  return charset;
}

Charset Charset::Cp437() {
  Charset charset;
  charset.utf8_ = false;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    // The control range, DEL, and 0x9B, which the Linux console takes as CSI.
    const bool control = b < 0x20 || b == 0x7F || b == 0x9B;
    charset.glyphs_[b] = std::string(1, control ? Cp437AsciiLookalike(byte) : static_cast<char>(byte));
    charset.typed_[b] = (b >= 0x20 && b != 0x7F) ? static_cast<std::int16_t>(b) : -1;
  }
  return charset;
}

Charset Charset::SingleByte(bool ascii, const std::array<std::string, 256>& glyphs,
                            const std::array<std::int16_t, 256>& typed) {
  Charset charset;
  charset.utf8_ = false;
  charset.ascii_ = ascii;
  charset.glyphs_ = glyphs;
  charset.typed_ = typed;
  return charset;
}

std::optional<std::uint8_t> Charset::TypedByte(std::uint8_t byte) const {
  if (typed_[byte] < 0) return std::nullopt;
  return static_cast<std::uint8_t>(typed_[byte]);
}
