#ifndef KAVRO_COMMON_TERMINAL_SHOWN_SCREEN_H_
#define KAVRO_COMMON_TERMINAL_SHOWN_SCREEN_H_

#include <array>

#include "common/console/screen.h"

// What the terminal shows, as far as the renderer knows it (mosh's
// framebuffer): the cells of the screen's text area, the cursor, and the
// colours in use (the pen), at the terminal's size. Any of it may be
// unknown: another program may have drawn there, a repaint is asked for,
// the size changed. What is unknown of the cells is known by the row (a
// cell's byte of colours has no value to spare for it: every one is a
// colour on a background). Only the renderer's diff changes it, as it writes
// (TerminalRenderer); what the program changes of the terminal's settings
// is TerminalModes'.
class ShownScreen {
 public:
  using Row = std::array<Cell, kScreenColumns>;

  ShownScreen();

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // The terminal's size; false when it is the one known, else all it shows
  // is unknown now.
  bool Resize(int rows, int columns);
  // Nothing of it is known.
  void Forget();

  // The cells, rows and columns from 1; those of a row that is unknown
  // show nothing known.
  const Row& RowAt(int row) const { return cells_[row - 1]; }
  // No cell of the row is known. (A row is known once the diff has
  // written all of it.)
  bool RowUnknown(int row) const { return rowUnknown_[row - 1]; }
  // Some cell is known.
  bool AnyKnown() const { return anyKnown_; }
  void Set(int row, int column, const Cell& cell) {
    cells_[row - 1][column - 1] = cell;
    anyKnown_ = true;
  }
  // The cells from the column on as `cells` gives them, to the row's
  // column `last`.
  void Copy(int row, int column, int last, const Cell* cells);
  // Every cell of the row shows what was written there: it is known whole
  // now.
  void RowKnown(int row) {
    rowUnknown_[row - 1] = false;
    anyKnown_ = true;
  }
  // The terminal scrolled its first `rows` rows up by `lines`: the rows
  // that came in at the bottom are erased in an unknown colour (unknown).
  void ScrollUp(int rows, int lines);

  // The cursor: where it stands, and whether a character written in the
  // terminal's last column left a wrap pending (the next character goes to
  // the next row: where it stands is then to be set explicitly).
  bool cursorKnown() const { return cursorKnown_; }
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  bool wrapPending() const { return wrapPending_; }
  void CursorAt(int row, int column) {
    cursorKnown_ = true;
    wrapPending_ = false;
    cursorRow_ = row;
    cursorColumn_ = column;
  }
  // The cursor after a character written in the column: the one after it,
  // or the last with a wrap pending (the terminal waits to wrap: the cursor
  // is placed explicitly next).
  void Wrote(int column) {
    wrapPending_ = column >= columns_;
    cursorColumn_ = wrapPending_ ? columns_ : column + 1;
  }

  // The colour the terminal writes in (its SGR), when known.
  bool penKnown() const { return penKnown_; }
  CellColor pen() const { return pen_; }
  void SetPen(CellColor color) {
    penKnown_ = true;
    pen_ = color;
  }
  void ForgetPen() { penKnown_ = false; }

 private:
  int rows_ = kScreenRows;
  int columns_ = kScreenColumns;
  std::array<Row, kTextRows> cells_;
  // No cell of the row is known; some cell of the screen is.
  std::array<bool, kTextRows> rowUnknown_{};
  bool anyKnown_ = false;
  bool cursorKnown_ = false;
  bool wrapPending_ = false;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  bool penKnown_ = false;
  CellColor pen_ = 7;
};

#endif  // KAVRO_COMMON_TERMINAL_SHOWN_SCREEN_H_
