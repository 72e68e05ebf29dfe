#ifndef KAVRO_COMMON_CONSOLE_TEXT_COLOR_H_
#define KAVRO_COMMON_CONSOLE_TEXT_COLOR_H_

#include <cstdint>

// A foreground colour of the PC text screen: 0-15 the 16-colour palette,
// 16-31 the same colours blinking. The background is always black.
using TextColor = std::uint8_t;

constexpr TextColor kBlinkFlag = 16;

inline constexpr TextColor BaseColor(TextColor c) { return c & 15; }
inline constexpr bool IsBlinking(TextColor c) { return (c & kBlinkFlag) != 0; }

#endif  // KAVRO_COMMON_CONSOLE_TEXT_COLOR_H_
