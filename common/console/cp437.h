#ifndef KAVRO_COMMON_CONSOLE_CP437_H_
#define KAVRO_COMMON_CONSOLE_CP437_H_

#include <cstdint>
#include <optional>

// Code page 437, the PC's character set. Every byte has a glyph, the
// control range 0x00-0x1F and 0x7F included (a PC screen shows byte 1 as a
// smiling face), so a text keeps its bytes however it is shown.

// The Unicode character of each byte, sixteen a row, bytes 0x00 to 0xFF.
// Here rather than hidden in cp437.cc, so that the terminal's character
// sets are built from it when the program is compiled.
inline constexpr char16_t kCp437Glyphs[] =
    u" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼"
    u"►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
    u" !\"#$%&'()*+,-./"
    u"0123456789:;<=>?"
    u"@ABCDEFGHIJKLMNO"
    u"PQRSTUVWXYZ[\\]^_"
    u"`abcdefghijklmno"
    u"pqrstuvwxyz{|}~⌂"
    u"ÇüéâäàåçêëèïîìÄÅ"
    u"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    u"áíóúñÑªº¿⌐¬½¼¡«»"
    u"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    u"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
    u"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    u"αßΓπΣσµτΦΘΩδ∞φε∩"
    u"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
static_assert(sizeof kCp437Glyphs / sizeof kCp437Glyphs[0] == 257, "one glyph for every byte");

inline constexpr char kCp437Lookalikes[] =
    " oo*****oOo**dd*"
    "><|!PS_|^v><L-^v"
    " !\"#$%&'()*+,-./"
    "0123456789:;<=>?"
    "@ABCDEFGHIJKLMNO"
    "PQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmno"
    "pqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--%%!<>"
    "###|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#_||-"
    "aBGpSsutFOOd8fen"
    "=+><()/~o..vn2# ";
static_assert(sizeof kCp437Lookalikes == 257, "one lookalike for every byte");

// The Unicode character that shows the byte. 0x00 and 0x20 both show as a
// space, 0xFF as a no-break space.
constexpr char32_t Cp437Glyph(std::uint8_t byte) { return kCp437Glyphs[byte]; }

// The byte that shows the character, if code page 437 has it. A space is
// 0x20, not 0x00.
std::optional<std::uint8_t> Cp437ByteOf(char32_t ch);

// A printable ASCII character that looks like the glyph, for a terminal
// that can show neither the glyph nor the byte (box lines as + - |,
// accented letters without their accent).
constexpr char Cp437AsciiLookalike(std::uint8_t byte) { return kCp437Lookalikes[byte]; }

#endif  // KAVRO_COMMON_CONSOLE_CP437_H_
