#ifndef KAVRO_COMMON_CONSOLE_TEXT_COLOR_H_
#define KAVRO_COMMON_CONSOLE_TEXT_COLOR_H_

#include <cstdint>

// A foreground colour of the PC text screen: 0-15 the 16-colour palette,
// 16-31 the same colours blinking.
using TextColor = std::uint8_t;

constexpr TextColor kBlinkFlag = 16;

// A background colour: 0-7, the palette's dark eight (0 black, the
// programs' own screens never set another).
using BackgroundColor = std::uint8_t;

// Both colours of a cell in the one byte: the TextColor in bits 0-4, the
// background in bits 5-7. A TextColor alone is its colour on black, so a
// cell written without a background compares, copies and renders as it
// always did.
using CellColor = std::uint8_t;

inline constexpr CellColor WithBackground(TextColor color, BackgroundColor background) {
  return static_cast<CellColor>(color | background << 5);
}
inline constexpr TextColor Foreground(CellColor c) { return c & 31; }
inline constexpr BackgroundColor Background(CellColor c) { return static_cast<BackgroundColor>(c >> 5); }

// These take a TextColor or a CellColor.
inline constexpr TextColor BaseColor(CellColor c) { return c & 15; }
inline constexpr bool IsBlinking(CellColor c) { return (c & kBlinkFlag) != 0; }

#endif  // KAVRO_COMMON_CONSOLE_TEXT_COLOR_H_
