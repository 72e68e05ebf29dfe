#include "common/terminal/shown_screen.h"

#include <algorithm>

ShownScreen::ShownScreen() { Forget(); }

bool ShownScreen::Resize(int rows, int columns) {
  if (rows == rows_ && columns == columns_) return false;
  rows_ = rows;
  columns_ = columns;
  Forget();
  return true;
}

void ShownScreen::Forget() {
  rowUnknown_.fill(true);
  anyKnown_ = false;
  cursorKnown_ = false;
  wrapPending_ = false;
  penKnown_ = false;
}

void ShownScreen::Copy(int row, int column, int last, const Cell* cells) {
  std::copy(cells, cells + (last - column + 1), &cells_[row - 1][column - 1]);
  anyKnown_ = true;
}

void ShownScreen::ScrollUp(int rows, int lines) {
  for (int r = 0; r + lines < rows; ++r) {
    cells_[r] = cells_[r + lines];
    rowUnknown_[r] = rowUnknown_[r + lines];
  }
  for (int r = rows - lines; r < rows; ++r) rowUnknown_[r] = true;
}
