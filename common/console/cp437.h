#ifndef KAVRO_COMMON_CONSOLE_CP437_H_
#define KAVRO_COMMON_CONSOLE_CP437_H_

#include <cstdint>
#include <optional>
#include <string>

// Code page 437, the PC's character set. Every byte has a glyph, the
// control range 0x00-0x1F and 0x7F included (a PC screen shows byte 1 as a
// smiling face), so a text keeps its bytes however it is shown.

// The Unicode character that shows the byte. 0x00 and 0x20 both show as a
// space, 0xFF as a no-break space.
char32_t Cp437Glyph(std::uint8_t byte);

// The byte that shows the character, if code page 437 has it. A space is
// 0x20, not 0x00.
std::optional<std::uint8_t> Cp437ByteOf(char32_t ch);

// A printable ASCII character that looks like the glyph, for a terminal
// that can show neither the glyph nor the byte (box lines as + - |,
// accented letters without their accent).
char Cp437AsciiLookalike(std::uint8_t byte);

void AppendUtf8(std::string& out, char32_t ch);

#endif  // KAVRO_COMMON_CONSOLE_CP437_H_
