#include "common/windows_console/console_cells.h"

#include "common/console/cp437.h"

wchar_t CellGlyph(std::uint8_t byte) { return static_cast<wchar_t>(Cp437Glyph(byte)); }

WORD CellAttributes(CellColor color, bool blinkShown) {
  // The PC's background bits (blue, green, red) are the console's too, four
  // places up; its bit 7, a bright background, is never set.
  const WORD background = static_cast<WORD>(Background(color) << 4);
  if (IsBlinking(color) && !blinkShown) return background | Background(color);
  return background | BaseColor(color);
}

bool IsBlankCell(std::uint8_t byte) { return byte == ' ' || byte == 0x00 || byte == 0xFF; }

CHAR_INFO ConsoleCell(const Cell& cell, bool blinkShown) {
  CHAR_INFO out{};
  out.Char.UnicodeChar = CellGlyph(cell.ch);
  out.Attributes = CellAttributes(cell.color, blinkShown || IsBlankCell(cell.ch));
  return out;
}
