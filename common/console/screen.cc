#include "common/console/screen.h"

void Screen::ClearTextArea() {
  for (int r = 0; r < kTextRows; ++r) cells_[r].fill(Cell{});
}

void Screen::ScrollTextArea() {
  for (int r = 0; r + 1 < kTextRows; ++r) cells_[r] = cells_[r + 1];
  cells_[kTextRows - 1].fill(Cell{});
}

std::string Screen::RowText(int row) const {
  std::string text;
  text.reserve(kScreenColumns);
  for (const Cell& cell : cells_[row - 1]) text.push_back(static_cast<char>(cell.ch));
  return text;
}
