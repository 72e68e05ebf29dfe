#ifndef KAVRO_COMMON_CONSOLE_SCREEN_H_
#define KAVRO_COMMON_CONSOLE_SCREEN_H_

#include <array>
#include <cstdint>
#include <string>

#include "common/console/text_color.h"

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;
// Rows 1-24 form the text area; row 25 is never written or scrolled.
constexpr int kTextRows = 24;

struct Cell {
  std::uint8_t ch = ' ';  // a code page 437 byte
  CellColor color = 7;    // light grey on black
  bool operator==(const Cell&) const = default;
};

// Where the cursor stands and how it looks. column may be 81: past the end
// of its row, after a character was written in column 80.
struct CursorState {
  int row = 1;
  int column = 1;
  bool visible = false;  // only while a line is typed
  bool insert = false;   // block in insert mode, underline in overwrite mode
  bool operator==(const CursorState&) const = default;
};

// The 80x25 framebuffer. Rows and columns count from 1.
class Screen {
 public:
  Cell& At(int row, int column) { return cells_[row - 1][column - 1]; }
  const Cell& At(int row, int column) const { return cells_[row - 1][column - 1]; }

  // Rows 1-24 become spaces on black.
  void ClearTextArea();
  // Rows 2-24 move up one row; row 24 becomes blank. Row 25 stays.
  void ScrollTextArea();

  // The characters of one row as bytes, for tests and plain output.
  std::string RowText(int row) const;

  bool operator==(const Screen&) const = default;

 private:
  std::array<std::array<Cell, kScreenColumns>, kScreenRows> cells_{};
};

#endif  // KAVRO_COMMON_CONSOLE_SCREEN_H_
