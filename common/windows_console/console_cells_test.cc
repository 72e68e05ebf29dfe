#include "common/windows_console/console_cells.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

// Windows' own code page 437, with the glyphs of the control range
// (MB_USEGLYPHCHARS), must agree with the glyph table for every byte but
// NUL, which the screen shows as a space.
TEST(ConsoleCells, GlyphsAgreeWithWindowsCodePage437) {
  for (int b = 1; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    wchar_t windows[2] = {};
    ASSERT_EQ(::MultiByteToWideChar(437, MB_USEGLYPHCHARS, &byte, 1, windows, 2), 1) << b;
    EXPECT_EQ(static_cast<unsigned>(CellGlyph(static_cast<std::uint8_t>(b))),
              static_cast<unsigned>(windows[0]))
        << "byte " << b;
  }
  EXPECT_EQ(CellGlyph(0x00), L' ');
}

// The PC's colour bits are the console's foreground bits, its background's
// the console's background bits; bit 7 is never set (it would be a bright
// background, not blink).
TEST(ConsoleCells, ColoursAreTheForegroundAttributes) {
  const struct {
    TextColor color;
    WORD attributes;
  } cases[] = {
      {0, 0},
      {1, FOREGROUND_BLUE},
      {2, FOREGROUND_GREEN},
      {4, FOREGROUND_RED},
      {6, FOREGROUND_RED | FOREGROUND_GREEN},
      {7, FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE},
      {8, FOREGROUND_INTENSITY},
      {14, FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_INTENSITY},
      {15, FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE | FOREGROUND_INTENSITY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.color});
    for (const bool shown : {true, false}) EXPECT_EQ(CellAttributes(c.color, shown), c.attributes);
    EXPECT_EQ(CellAttributes(c.color + kBlinkFlag, true), c.attributes);
  }
  for (int color = 0; color < 32; ++color) {
    EXPECT_EQ(CellAttributes(static_cast<TextColor>(color), true) & ~0x0F, 0) << color;
  }
  const struct {
    BackgroundColor background;
    WORD attributes;
  } backgrounds[] = {
      {0, 0},
      {1, BACKGROUND_BLUE},
      {2, BACKGROUND_GREEN},
      {4, BACKGROUND_RED},
      {6, BACKGROUND_RED | BACKGROUND_GREEN},
      {7, BACKGROUND_RED | BACKGROUND_GREEN | BACKGROUND_BLUE},
  };
  for (const auto& b : backgrounds) {
    SCOPED_TRACE(int{b.background});
    EXPECT_EQ(CellAttributes(WithBackground(14, b.background), true),
              b.attributes | FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_INTENSITY);
  }
  for (int color = 0; color < 256; ++color) {
    EXPECT_EQ(CellAttributes(static_cast<CellColor>(color), true) & ~0x7F, 0) << color;
  }
}

// Hidden, blinking text takes its background's colour; a blank never
// blinks, so that it is not written again at each change.
TEST(ConsoleCells, BlinkingTextIsHiddenButBlanksKeepTheirColour) {
  EXPECT_EQ(CellAttributes(20, false), 0);  // blinking red, hidden
  EXPECT_EQ(CellAttributes(27, false), 0);  // blinking light cyan, hidden
  EXPECT_EQ(CellAttributes(WithBackground(27, 1), false), BACKGROUND_BLUE | FOREGROUND_BLUE);  // on blue
  const CHAR_INFO hidden = ConsoleCell({'1', 27}, false);
  EXPECT_EQ(hidden.Char.UnicodeChar, L'1');
  EXPECT_EQ(hidden.Attributes, 0);
  EXPECT_EQ(ConsoleCell({'1', 27}, true).Attributes, 11);
  for (const std::uint8_t blank : {std::uint8_t{' '}, std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
    SCOPED_TRACE(int{blank});
    EXPECT_EQ(ConsoleCell({blank, 27}, false).Attributes, 11);
  }
}

}  // namespace
