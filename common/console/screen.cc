#include "common/console/screen.h"

void Screen::ClearTextArea() {
  for (int r = 0; r < kTextRows; ++r) cells_[r].fill(Cell{});
}

void Screen::ScrollTextArea() {
  for (int r = 0; r + 1 < kTextRows; ++r) cells_[r] = cells_[r + 1];
  cells_[kTextRows - 1].fill(Cell{});
}

std::string Screen::RowText(int row) const {
  std::string text(kScreenColumns, ' ');
  for (int column = 0; column < kScreenColumns; ++column)
    text[column] = static_cast<char>(cells_[row - 1][column].ch);
  return text;
}
