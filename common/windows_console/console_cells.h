#ifndef KAVRO_COMMON_WINDOWS_CONSOLE_CONSOLE_CELLS_H_
#define KAVRO_COMMON_WINDOWS_CONSOLE_CONSOLE_CELLS_H_

#include <windows.h>

#include <cstdint>

#include "common/console/screen.h"

// A cell of the screen model as a cell of a Windows console: its code page
// 437 glyph as the UTF-16 character (through the wide calls: the narrow
// ones with code page 437 blank the glyphs of the control range), its
// colour as the console's attributes.

// The character that shows the byte (common/console's glyph table; all of
// them lie in the Basic Multilingual Plane).
wchar_t CellGlyph(std::uint8_t byte);

// The console's attributes for a cell's colours: its foreground and
// background bits are the PC's own (blue, green, red, and intensity for the
// foreground). Attribute bit 7 is a bright background on a console, not
// blink, so blinking is shown by the caller: while a blinking cell is
// hidden (blinkShown false) it takes its background's colour, as on the PC.
WORD CellAttributes(CellColor color, bool blinkShown);

// A byte that shows as a blank (a space, 0x00, the no-break space 0xFF).
bool IsBlankCell(std::uint8_t byte);

// The cell to write. A blank never blinks: it looks the same either way,
// so it keeps its colour and is not written again at each change.
CHAR_INFO ConsoleCell(const Cell& cell, bool blinkShown);

#endif  // KAVRO_COMMON_WINDOWS_CONSOLE_CONSOLE_CELLS_H_
