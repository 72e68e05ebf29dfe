#include "common/windows_console/console_renderer.h"

#include "common/windows_console/console_cells.h"

namespace {

bool Same(const CHAR_INFO& a, const CHAR_INFO& b) {
  return a.Char.UnicodeChar == b.Char.UnicodeChar && a.Attributes == b.Attributes;
}

}  // namespace

std::vector<ConsoleRenderer::Run> ConsoleRenderer::Render(const Screen& screen, bool blinkShown) {
  std::vector<Run> runs;
  for (int row = 1; row <= kTextRows; ++row) {
    auto& written = written_[row - 1];
    Run* open = nullptr;
    for (int column = 1; column <= kScreenColumns; ++column) {
      const CHAR_INFO cell = ConsoleCell(screen.At(row, column), blinkShown);
      CHAR_INFO& shown = written[column - 1];
      if (known_ && Same(cell, shown)) {
        open = nullptr;
        continue;
      }
      shown = cell;
      if (open == nullptr) {
        runs.push_back({row, column, {}});
        open = &runs.back();
      }
      open->cells.push_back(cell);
    }
  }
  known_ = true;
  return runs;
}

bool ConsoleRenderer::HasBlinkingText(const Screen& screen) {
  for (int row = 1; row <= kTextRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = screen.At(row, column);
      // Text in its background's colour looks the same shown or hidden.
      if (IsBlinking(cell.color) && !IsBlankCell(cell.ch) && BaseColor(cell.color) != Background(cell.color))
        return true;
    }
  }
  return false;
}
