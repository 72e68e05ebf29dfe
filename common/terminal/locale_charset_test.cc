#include "common/terminal/locale_charset.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/console/cp437.h"
#include "common/plain/key_decoder.h"
#include "tests/support/utf8.h"

namespace {

// C1 controls included: terminals in an 8-bit set take 0x80-0x9F as
// controls even where the set has letters there (KOI8-R's box lines,
// CP1252's quotes), and the Linux console in code page 437 still takes
// 0x9B as CSI, so a stored "¢[2J" would clear it.
TEST(CharsetTest, WritesNoByteAsAControlCharacterInAnyCharacterSet) {
  for (const char* codeset :
       {"UTF-8", "IBM437", "ISO-8859-1", "KOI8-R", "CP1252", "ANSI_X3.4-1968", "no-such-codeset"}) {
    const Charset charset = CharsetForCodeset(codeset);
    const std::string_view name = codeset;
    for (int b = 0; b < 256; ++b) {
      const std::string_view glyph = charset.Glyph(static_cast<std::uint8_t>(b));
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

// Code page 437 without a converter is the converter's code page 437,
// byte for byte.
TEST(CharsetTest, CodePage437WithoutAConverterIsTheConvertersOwn) {
  const Charset converted = CharsetForCodeset("IBM437");
  const Charset own = Charset::Cp437();
  EXPECT_FALSE(own.utf8());
  EXPECT_FALSE(own.ascii());
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    EXPECT_EQ(own.Glyph(byte), converted.Glyph(byte)) << b;
    EXPECT_EQ(own.TypedByte(byte), converted.TypedByte(byte)) << b;
  }
}

TEST(CharsetTest, ChoosesUtf8TheRawByteOrALookalike) {
  const Charset utf8 = CharsetForCodeset("UTF-8");
  EXPECT_TRUE(utf8.utf8());
  EXPECT_EQ(utf8.Glyph(0x1B), "←");
  EXPECT_EQ(utf8.Glyph(0xC9), "╔");
  EXPECT_TRUE(CharsetForCodeset("utf8").utf8());

  const Charset cp437 = CharsetForCodeset("IBM437");
  EXPECT_FALSE(cp437.utf8());
  EXPECT_EQ(cp437.Glyph(0xC9), "\xc9");
  EXPECT_EQ(cp437.Glyph(0x82), "\x82");
  EXPECT_EQ(cp437.Glyph(0x1B), "<");  // the raw byte would be ESC
  EXPECT_EQ(cp437.Glyph(0x7F), "^");
  EXPECT_EQ(cp437.Glyph(0x9B), "c");  // ¢, which the Linux console takes as CSI
  for (int b : {0x80, 0x9A, 0x9C, 0x9F})
    EXPECT_EQ(cp437.Glyph(static_cast<std::uint8_t>(b)), std::string(1, static_cast<char>(b)));

  // é where a converter tells Latin-1, else its look-alike.
  const Charset latin1 = CharsetForCodeset("ISO-8859-1");
  EXPECT_EQ(latin1.Glyph(0x82), kConvertersTellCodesets ? "\xe9" : "e");
  EXPECT_EQ(latin1.Glyph(0xC9), "+");
  EXPECT_EQ(CharsetForCodeset("KOI8-R").Glyph(0xC4), "-");  // ─ is 0x80 there, a C1 control

  const Charset ascii = CharsetForCodeset("ANSI_X3.4-1968");
  EXPECT_TRUE(ascii.ascii());
  EXPECT_FALSE(ascii.utf8());
  for (const char* name : {"US-ASCII", "ascii", "646"}) EXPECT_TRUE(CharsetForCodeset(name).ascii()) << name;
  for (const char* name : {"UTF-8", "ISO-8859-1", "IBM437"})
    EXPECT_FALSE(CharsetForCodeset(name).ascii()) << name;
  EXPECT_EQ(ascii.Glyph(0x82), "e");
  EXPECT_TRUE(ascii.IsBlank(0x00));
  EXPECT_TRUE(ascii.IsBlank(0xFF));
  EXPECT_FALSE(utf8.IsBlank(0xFF));  // a no-break space is its own glyph there
  EXPECT_TRUE(utf8.IsBlank(0x00));
}

// The tables built without a converter are the converter's, byte for byte.
TEST(CharsetTest, AsciiWithoutAConverterIsTheConvertersOwn) {
  const Charset converted = CharsetForCodeset("ANSI_X3.4-1968");
  const Charset own = Charset::Ascii();
  EXPECT_TRUE(own.ascii());
  EXPECT_FALSE(own.utf8());
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    EXPECT_EQ(own.Glyph(byte), converted.Glyph(byte)) << b;
    EXPECT_EQ(own.IsBlank(byte), converted.IsBlank(byte)) << b;
    EXPECT_EQ(own.TypedByte(byte), converted.TypedByte(byte)) << b;
  }
}

TEST(CharsetTest, Utf8GlyphsAreTheCodePageCharactersEncoded) {
  const Charset utf8 = Charset::Utf8();
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    std::string want;
    AppendUtf8(want, Cp437Glyph(byte));
    EXPECT_EQ(utf8.Glyph(byte), want) << b;
    EXPECT_EQ(utf8.IsBlank(byte), want == " ") << b;
    EXPECT_EQ(utf8.TypedByte(byte).has_value(), b >= 0x20 && b < 0x7F) << b;
  }
}

// A copy is a handle on the same tables, also for a converter's.
TEST(CharsetTest, CopiesShareTheirTables) {
  const Charset latin1 = CharsetForCodeset("ISO-8859-1");
  const Charset copy = latin1;
  EXPECT_EQ(copy.Glyph(0x82).data(), latin1.Glyph(0x82).data());
  EXPECT_EQ(copy.Glyph(0x82), kConvertersTellCodesets ? "\xe9" : "e");
  EXPECT_EQ(Charset::Utf8().Glyph(0xC9).data(), Charset::Utf8().Glyph(0xC9).data());
}

// What a locale's name says by itself; the rest only its files tell.
TEST(CharsetTest, TakesTheCharacterSetFromTheLocalesNameWhereItSaysIt) {
  struct Case {
    const char* name;
    int want;  // 0: not said, 1: UTF-8, 2: ASCII
  };
  const Case cases[] = {
      {"C.UTF-8", 1},
      {"C.utf8", 1},
      {"en_GB.UTF-8", 1},
      {"de_DE.utf8@euro", 1},
      {"sv_SE.UTF_8", 1},
      {"C", 2},
      {"POSIX", 2},
      {"en_US", 0},
      {"de_DE@euro", 0},
      {"ru_RU.KOI8-R", 0},
      {"en_US.ISO-8859-1", 0},
      {"./my.UTF-8", 0},
      {"C.UTF-8/x", 0},
      {"", 0},
      {"UTF-8", 0},
  };
  for (const Case& c : cases) {
    const std::optional<Charset> charset = CharsetForLocaleName(c.name);
    const int got = !charset ? 0 : charset->utf8() ? 1 : charset->ascii() ? 2 : 3;
    EXPECT_EQ(got, c.want) << c.name;
  }
}

// The keys typed in a single-byte set that a converter tells: the code
// page 437 byte of each character, refused where code page 437 lacks it.
// Without converters only ASCII is taken.
TEST(KeyDecoderTest, TakesBytesOfTheLocalesSingleByteCharacterSets) {
  const DecodedKey refused{{Key::kRefused, 0}};
  const auto ch = [](std::uint8_t b) { return DecodedKey{{Key::kCharacter, b}}; };
  const auto decode = [](KeyDecoder& decoder, std::string_view bytes) {
    std::vector<DecodedKey> out;
    decoder.Feed(bytes, out);
    return out;
  };
  KeyDecoder latin1(CharsetForCodeset("ISO-8859-1"));
  EXPECT_EQ(decode(latin1, "\xe9\xa4"),
            (std::vector<DecodedKey>{kConvertersTellCodesets ? ch(0x82) : refused, refused}));
  KeyDecoder ascii(CharsetForCodeset("ANSI_X3.4-1968"));
  EXPECT_EQ(decode(ascii,
                   "\x82"
                   "a"),
            (std::vector<DecodedKey>{refused, ch('a')}));
}

}  // namespace
