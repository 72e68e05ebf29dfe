#include "common/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <set>
#include <string>
#include <string_view>

#include "common/charset.h"

namespace {

// The system's own converter knows code page 437 for the printable bytes;
// the table must agree with it for every one of them.
TEST(Cp437Test, GlyphsOfPrintableBytesAgreeWithTheSystemConverter) {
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

// C1 controls included: terminals in an 8-bit set take 0x80-0x9F as
// controls even where the set has letters there (KOI8-R's box lines,
// CP1252's quotes), and the Linux console in code page 437 still takes
// 0x9B as CSI, so a stored "¢[2J" would clear it.
TEST(CharsetTest, WritesNoByteAsAControlCharacterInAnyCharacterSet) {
  for (const char* codeset :
       {"UTF-8", "IBM437", "ISO-8859-1", "KOI8-R", "CP1252", "ANSI_X3.4-1968", "no-such-codeset"}) {
    const Charset charset = Charset::ForCodeset(codeset);
    const std::string_view name = codeset;
    for (int b = 0; b < 256; ++b) {
      const std::string& glyph = charset.Glyph(static_cast<std::uint8_t>(b));
      ASSERT_FALSE(glyph.empty()) << codeset << " " << b;
      for (char c : glyph) {
        const auto u = static_cast<unsigned char>(c);
        EXPECT_TRUE(u >= 0x20 && u != 0x7F) << codeset << " byte " << b;
        if (name == "IBM437") {
          EXPECT_NE(u, 0x9B) << codeset << " byte " << b;
        } else if (name != "UTF-8") {
          EXPECT_FALSE(u >= 0x80 && u <= 0x9F) << codeset << " byte " << b;
        }
      }
    }
  }
}

TEST(CharsetTest, ChoosesUtf8TheRawByteOrALookalike) {
  const Charset utf8 = Charset::ForCodeset("UTF-8");
  EXPECT_TRUE(utf8.utf8());
  EXPECT_EQ(utf8.Glyph(0x1B), "←");
  EXPECT_EQ(utf8.Glyph(0xC9), "╔");
  EXPECT_TRUE(Charset::ForCodeset("utf8").utf8());

  const Charset cp437 = Charset::ForCodeset("IBM437");
  EXPECT_FALSE(cp437.utf8());
  EXPECT_EQ(cp437.Glyph(0xC9), "\xc9");
  EXPECT_EQ(cp437.Glyph(0x82), "\x82");
  EXPECT_EQ(cp437.Glyph(0x1B), "<");  // the raw byte would be ESC
  EXPECT_EQ(cp437.Glyph(0x7F), "^");
  EXPECT_EQ(cp437.Glyph(0x9B), "c");  // ¢, which the Linux console takes as CSI
  for (int b : {0x80, 0x9A, 0x9C, 0x9F})
    EXPECT_EQ(cp437.Glyph(static_cast<std::uint8_t>(b)), std::string(1, static_cast<char>(b)));

  const Charset latin1 = Charset::ForCodeset("ISO-8859-1");
  EXPECT_EQ(latin1.Glyph(0x82), "\xe9");  // é
  EXPECT_EQ(latin1.Glyph(0xC9), "+");
  EXPECT_EQ(Charset::ForCodeset("KOI8-R").Glyph(0xC4), "-");  // ─ is 0x80 there, a C1 control

  const Charset ascii = Charset::ForCodeset("ANSI_X3.4-1968");
  EXPECT_EQ(ascii.Glyph(0x82), "e");
  EXPECT_TRUE(ascii.IsBlank(0x00));
  EXPECT_TRUE(ascii.IsBlank(0xFF));
  EXPECT_FALSE(utf8.IsBlank(0xFF));  // a no-break space is its own glyph there
  EXPECT_TRUE(utf8.IsBlank(0x00));
}

}  // namespace
