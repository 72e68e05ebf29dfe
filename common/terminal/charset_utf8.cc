#include "common/console/cp437.h"
#include "common/terminal/charset.h"

Charset Charset::Utf8() {
  Charset charset;
  for (int b = 0; b < 256; ++b) {
    AppendUtf8(charset.glyphs_[b], Cp437Glyph(static_cast<std::uint8_t>(b)));
    charset.typed_[b] = (b >= 0x20 && b < 0x7F) ? static_cast<std::int16_t>(b) : -1;
  }
  return charset;
}

std::optional<std::uint8_t> Charset::TypedByte(std::uint8_t byte) const {
  if (typed_[byte] < 0) return std::nullopt;
  return static_cast<std::uint8_t>(typed_[byte]);
}
