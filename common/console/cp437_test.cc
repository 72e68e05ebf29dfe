#include "common/console/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <set>
#include <string>
#include <string_view>

#include "tests/support/skip.h"

namespace {

// The system's own converter knows code page 437 for the printable bytes;
// the table must agree with it for every one of them.
TEST(Cp437Test, GlyphsOfPrintableBytesAgreeWithTheSystemConverter) {
#ifdef KAVRO_STATIC_C_LIBRARY
  SKIP_UNDER_EMULATION("a static C library's converters");
#endif
  iconv_t cd = iconv_open("UTF-32LE", "IBM437");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  for (int b = 0x20; b < 0x100; ++b) {
    if (b == 0x7F) continue;
    char in = static_cast<char>(b);
    char out[4];
    char* inPtr = &in;
    char* outPtr = out;
    size_t inLeft = 1, outLeft = 4;
    ASSERT_EQ(iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft), 0u) << b;
    const auto* u = reinterpret_cast<unsigned char*>(out);
    const char32_t want = u[0] | (u[1] << 8) | (u[2] << 16);
    EXPECT_EQ(static_cast<std::uint32_t>(Cp437Glyph(static_cast<std::uint8_t>(b))), want) << "byte " << b;
  }
  iconv_close(cd);
}

TEST(Cp437Test, ControlRangeShowsThePcGlyphs) {
  const std::u32string control = U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
  for (int b = 0; b < 0x20; ++b) EXPECT_EQ(Cp437Glyph(static_cast<std::uint8_t>(b)), control[b]) << b;
  EXPECT_EQ(Cp437Glyph(0x7F), U'⌂');
}

TEST(Cp437Test, EveryByteButNulRoundTripsAndGlyphsAreDistinct) {
  std::set<char32_t> seen;
  for (int b = 1; b < 256; ++b) {
    const char32_t g = Cp437Glyph(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(seen.insert(g).second) << "byte " << b << " shares its glyph";
    EXPECT_EQ(Cp437ByteOf(g), b);
  }
  EXPECT_EQ(Cp437ByteOf(U' '), 0x20);
  EXPECT_EQ(Cp437ByteOf(U'€'), std::nullopt);
  EXPECT_EQ(Cp437ByteOf(U'\x1b'), std::nullopt);
}

TEST(Cp437Test, LookalikesArePrintableAscii) {
  for (int b = 0; b < 256; ++b) {
    const char c = Cp437AsciiLookalike(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(c >= 0x20 && c < 0x7F) << b;
    if (b >= 0x20 && b < 0x7F) {
      EXPECT_EQ(c, b);
    }
  }
  EXPECT_EQ(Cp437AsciiLookalike(0x82), 'e');
  EXPECT_EQ(Cp437AsciiLookalike(0xC4), '-');
  EXPECT_EQ(Cp437AsciiLookalike(0x1B), '<');
}

}  // namespace
