#include "common/windows_console/console_cells.h"

#include "common/console/cp437.h"

wchar_t CellGlyph(std::uint8_t byte) { return static_cast<wchar_t>(Cp437Glyph(byte)); }

WORD CellAttributes(TextColor color, bool blinkShown) {
  if (IsBlinking(color) && !blinkShown) return 0;
  return static_cast<WORD>(BaseColor(color));
}

bool IsBlankCell(std::uint8_t byte) { return byte == ' ' || byte == 0x00 || byte == 0xFF; }

CHAR_INFO ConsoleCell(const Cell& cell, bool blinkShown) {
  CHAR_INFO out{};
  out.Char.UnicodeChar = CellGlyph(cell.ch);
  out.Attributes = CellAttributes(cell.color, blinkShown || IsBlankCell(cell.ch));
  return out;
}
