#include "common/terminal/terminal_renderer.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

namespace {

// SGR foreground of each PC colour: PC 1 is blue, ANSI 1 red, and the
// bright eight are 90-97, not bold.
constexpr int kSgrOfPcColor[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};

using Seq = ShortSequence;

std::string& operator+=(std::string& out, const Seq& seq) { return out.append(seq.view()); }

Seq Csi(int n, char final) {
  Seq seq("\x1b[");
  if (n != 1) seq.Number(n);
  return seq.Add(final);
}

Seq Cup(int row, int column) {
  if (column == 1) return row == 1 ? Seq("\x1b[H") : Seq("\x1b[").Number(row).Add('H');
  return Seq("\x1b[").Number(row).Add(';').Number(column).Add('H');
}

// Erases `count` cells from the cursor: to the end of the line, unless the
// terminal has columns beyond them, which are never written.
Seq Erase(int count, bool columnsBeyond) { return columnsBeyond ? Csi(count, 'X') : Seq("\x1b[K"); }

const Seq& Shortest(const Seq& a, const Seq& b) { return b.size() < a.size() ? b : a; }

}  // namespace

TerminalRenderer::TerminalRenderer(Charset charset, TerminalTraits traits)
    : charset_(std::move(charset)), traits_(traits), modes_(traits.linuxConsole) {}

std::string TerminalRenderer::Start() { return modes_.Start(); }

void TerminalRenderer::SetSize(int rows, int columns) {
  if (rows <= 0 || columns <= 0) return;  // the terminal does not say: keep what we assumed
  if (shown_.Resize(rows, columns)) Invalidate();
}

void TerminalRenderer::Invalidate() {
  shown_.Forget();
  modes_.Forget();
  clearOutside_ = true;
  clearLastRow_ = true;
}

int TerminalRenderer::VisibleRows() const { return std::min(kTextRows, shown_.rows()); }
int TerminalRenderer::VisibleColumns() const { return std::min(kScreenColumns, shown_.columns()); }

bool TerminalRenderer::SameLook(const Cell& cell, const Cell& shown) const {
  if (cell == shown) return true;
  // A blank's foreground is unseen, its background is not.
  return charset_.IsBlank(cell.ch) && charset_.IsBlank(shown.ch) &&
         Background(cell.color) == Background(shown.color);
}

// A blank needs only its background, whatever the foreground; only glyphs
// blink.
bool TerminalRenderer::PenWrites(const Cell& cell) const {
  const CellColor pen = shown_.pen();
  return charset_.IsBlank(cell.ch) ? !IsBlinking(pen) && Background(pen) == Background(cell.color)
                                   : cell.color == pen;
}

void TerminalRenderer::PenFor(const Cell& cell, std::string& out) {
  if (charset_.IsBlank(cell.ch)) {
    BlankPen(cell.color, out);
  } else {
    SetPen(cell.color, out);
  }
}

void TerminalRenderer::BlankPen(CellColor color, std::string& out) {
  const CellColor pen = shown_.pen();
  if (!shown_.penKnown()) {
    SetPen(color & ~kBlinkFlag, out);
  } else if (IsBlinking(pen) || Background(pen) != Background(color)) {
    SetPen(WithBackground(BaseColor(pen), Background(color)), out);
  }
}

// The one place where a cell's colours become a sequence: all of them
// where the terminal's are not known, else only what changes.
void TerminalRenderer::SetPen(CellColor color, std::string& out) {
  const int fg = kSgrOfPcColor[BaseColor(color)];
  // SGR 40-47: 30-37 one place up.
  auto background = [](CellColor c) { return kSgrOfPcColor[Background(c)] + 10; };
  const CellColor pen = shown_.pen();
  if (!shown_.penKnown()) {
    out += Seq("\x1b[0;").Number(background(color)).Add(';').Number(fg).Add(IsBlinking(color) ? ";5m" : "m");
  } else if (pen != color) {
    Seq seq("\x1b[");
    const std::size_t start = seq.size();
    if (BaseColor(pen) != BaseColor(color)) {
      // The Linux console shows 90-97 as bold plus colour, and 30-37 do not
      // end the bold: normal intensity first. Other terminals have it anyway.
      if (BaseColor(pen) >= 8 && BaseColor(color) < 8) seq.Add("22;");
      seq.Number(fg);
    }
    if (IsBlinking(pen) != IsBlinking(color)) {
      if (seq.size() != start) seq.Add(';');
      seq.Add(IsBlinking(color) ? "5" : "25");
    }
    if (Background(pen) != Background(color)) {
      if (seq.size() != start) seq.Add(';');
      seq.Number(background(color));
    }
    out += seq.Add('m');
  }
  shown_.SetPen(color);
}

// Most rows are as they were: compared whole first, cell by cell only
// where they differ.
bool TerminalRenderer::SameRow(const Screen& screen, int row, int shownRow) const {
  static_assert(sizeof(Cell) == 2, "cells compare as bytes");
  return !shown_.RowUnknown(shownRow) &&
         std::memcmp(&screen.At(row, 1), shown_.RowAt(shownRow).data(),
                     sizeof(Cell) * static_cast<std::size_t>(VisibleColumns())) == 0;
}

int TerminalRenderer::RowCost(const Screen& screen, int row, int shownRow) const {
  const int columns = VisibleColumns();
  if (shown_.RowUnknown(shownRow)) return columns;
  if (SameRow(screen, row, shownRow)) return 0;
  int cost = 0;
  const ShownScreen::Row& shown = shown_.RowAt(shownRow);
  for (int c = 1; c <= columns; ++c) {
    if (!SameLook(screen.At(row, c), shown[c - 1])) ++cost;
  }
  return cost;
}

// The number of rows the terminal should scroll before painting, when the
// model scrolled: the shift that leaves the fewest cells to paint. A
// scroll moves whole terminal lines, so it is only used when the terminal
// has no columns beyond the screen's to disturb.
int TerminalRenderer::BestScroll(const Screen& screen) const {
  const int rows = VisibleRows();
  // Where nothing shown is known (the first paint, a repaint) no scroll
  // can save a cell.
  if (!shown_.AnyKnown() || shown_.columns() > kScreenColumns || rows < 2) return 0;
  int best = 0;
  int bestCost = 0;
  for (int r = 1; r <= rows; ++r) bestCost += RowCost(screen, r, r);
  constexpr int kScrollOverhead = 20;  // margins set and reset, two cursor moves
  for (int k = 1; k < rows; ++k) {
    int cost = kScrollOverhead + k + k * VisibleColumns();
    for (int r = 1; r + k <= rows && cost < bestCost; ++r) cost += RowCost(screen, r, r + k);
    if (cost < bestCost) {
      best = k;
      bestCost = cost;
    }
  }
  return best;
}

void TerminalRenderer::Scroll(int lines, std::string& out) {
  const int rows = VisibleRows();
  const bool margins = rows < shown_.rows();  // else the whole terminal is the text area
  if (margins) {
    out += "\x1b[1;" + std::to_string(rows) + "r";
    shown_.CursorAt(1, 1);  // setting the margins homes the cursor
  }
  MoveTo(rows, 1, nullptr, out);
  for (int i = 0; i < lines; ++i)
    out += traits_.lineFeedMoves ? "\n"
                                 : "\x1b"
                                   "D";
  if (margins) {
    out += "\x1b[r";
    shown_.CursorAt(1, 1);  // homes the cursor too
  }
  shown_.ScrollUp(rows, lines);
}

Seq TerminalRenderer::Vertical(int fromRow, int toRow) const {
  if (fromRow == toRow) return {};
  Seq best = Seq("\x1b[").Number(toRow).Add('d');
  if (toRow > fromRow) {
    const int n = toRow - fromRow;
    best = Shortest(best, Csi(n, 'B'));
    if (traits_.lineFeedMoves && n <= 4)
      best = Shortest(best, std::string_view("\n\n\n\n", static_cast<size_t>(n)));
  } else {
    best = Shortest(best, Csi(fromRow - toRow, 'A'));
  }
  return best;
}

// The cheapest way along a row. Moving right over cells that already show
// the model in the current colours can be done by writing them again.
Seq TerminalRenderer::Horizontal(int row, int fromColumn, int toColumn, const Screen* screen) const {
  if (fromColumn == toColumn) return {};
  if (toColumn == 1) return Seq("\r");
  Seq best = Csi(toColumn, 'G');
  if (toColumn < fromColumn) {
    const int n = fromColumn - toColumn;
    best = Shortest(best, Csi(n, 'D'));
    if (n <= 3) best = Shortest(best, std::string_view("\b\b\b", static_cast<size_t>(n)));
    return best;
  }
  best = Shortest(best, Csi(toColumn - fromColumn, 'C'));
  if (screen && shown_.penKnown() && !shown_.RowUnknown(row) && toColumn - fromColumn <= 8) {
    Seq again;
    const ShownScreen::Row& shown = shown_.RowAt(row);
    for (int c = fromColumn; c < toColumn; ++c) {
      const Cell& cell = screen->At(row, c);
      if (!SameLook(cell, shown[c - 1]) || !PenWrites(cell)) return best;
      const std::string_view glyph = charset_.Glyph(cell.ch);
      if (again.size() + glyph.size() >= best.size()) return best;  // no shorter
      again.Add(glyph);
    }
    if (again.size() < best.size()) best = again;
  }
  return best;
}

void TerminalRenderer::MoveTo(int row, int column, const Screen* screen, std::string& out) {
  const bool known = shown_.cursorKnown();
  const bool wrapPending = shown_.wrapPending();
  if (known && !wrapPending && shown_.cursorRow() == row && shown_.cursorColumn() == column) return;
  if (known && traits_.lineFeedMoves && row == shown_.cursorRow() + 1 && column == 1) {
    // The move of most paints, to the start of the next row: what the
    // search below finds, found at once.
    out += wrapPending ? "\r\n" : shown_.cursorColumn() == 1 ? "\n" : "\n\r";
    shown_.CursorAt(row, 1);
    return;
  }
  Seq best = Cup(row, column);
  if (known) {
    // With a wrap pending only a carriage return is sure to behave the
    // same everywhere: it goes to column 1 of the same row.
    const int fromColumn = wrapPending ? 1 : shown_.cursorColumn();
    Seq relative;
    if (wrapPending) relative.Add('\r');
    relative.Add(Vertical(shown_.cursorRow(), row).view());
    relative.Add(Horizontal(row, fromColumn, column, screen).view());
    if (relative.size() < best.size()) best = relative;
  }
  out += best;
  shown_.CursorAt(row, column);
}

int TerminalRenderer::PaintRun(const Screen& screen, int row, int column, int last, std::string& out) {
  const Cell& first = screen.At(row, column);
  MoveTo(row, column, &screen, out);
  PenFor(first, out);
  out += charset_.Glyph(first.ch);
  shown_.Set(row, column, first);
  shown_.Wrote(column);
  // The cells right behind it that need no move and no other colours go
  // out with it, as a paint of each would send them.
  char run[kScreenColumns * sizeof(Charset::Tables::Bytes::text)];
  std::size_t length = 0;
  const ShownScreen::Row& shown = shown_.RowAt(row);
  const bool known = !shown_.RowUnknown(row);
  int c = column + 1;
  for (; c <= last && !shown_.wrapPending(); ++c) {
    const Cell& cell = screen.At(row, c);
    if ((known && SameLook(cell, shown[c - 1])) || !PenWrites(cell)) break;
    for (char b : charset_.Glyph(cell.ch)) run[length++] = b;
    shown_.Set(row, c, cell);
    shown_.Wrote(c);
  }
  out.append(run, length);
  return c;
}

// Where the terminal erases in black, the black blanks that end the row
// are erased when that is shorter than writing them.
int TerminalRenderer::PaintTo(const Screen& screen, int row) const {
  const int columns = VisibleColumns();
  if (!traits_.backColorErase) return columns;
  // A row as ClearScreen leaves it is blank throughout.
  static const ShownScreen::Row kClearedRow{};
  int blanks = 1;
  if (std::memcmp(&screen.At(row, 1), kClearedRow.data(), sizeof(Cell) * static_cast<std::size_t>(columns)) !=
      0) {
    blanks = columns;
    // Most of them are as ClearScreen left them: those go eight at a time,
    // the rest one by one (a blank on black only).
    while (blanks >= 8 && std::memcmp(&screen.At(row, blanks - 7), kClearedRow.data(), 8 * sizeof(Cell)) == 0)
      blanks -= 8;
    while (blanks >= 1 && Background(screen.At(row, blanks).color) == 0 &&
           charset_.IsBlank(screen.At(row, blanks).ch))
      --blanks;
    ++blanks;  // the first of the blanks that end the row
  }
  int from = 0;  // the first of them that the terminal does not show
  int unshown = 0;
  if (shown_.RowUnknown(row)) {
    from = blanks <= columns ? blanks : 0;
    unshown = columns - blanks + 1;
  } else {
    const ShownScreen::Row& shown = shown_.RowAt(row);
    for (int c = blanks; c <= columns; ++c) {
      if (SameLook(screen.At(row, c), shown[c - 1])) continue;
      if (from == 0) from = c;
      ++unshown;
    }
  }
  if (from == 0) return columns;
  const bool shorter =
      unshown > static_cast<int>(Erase(columns - from + 1, columns < shown_.columns()).size());
  return shorter ? from - 1 : columns;
}

// The cells of a row that differ from what the terminal shows.
void TerminalRenderer::PaintRow(const Screen& screen, int row, std::string& out) {
  const int columns = VisibleColumns();
  const int paintTo = PaintTo(screen, row);
  const ShownScreen::Row& shown = shown_.RowAt(row);
  const bool known = !shown_.RowUnknown(row);
  for (int c = 1; c <= paintTo;) {
    if (known && SameLook(screen.At(row, c), shown[c - 1])) {
      ++c;
      continue;
    }
    c = PaintRun(screen, row, c, paintTo, out);
  }
  if (paintTo < columns) EraseRest(screen, row, paintTo + 1, out);
  // Every cell of the row shows the model's now, also a blank left as it
  // was in another colour: the row compares whole with the model's next
  // time. (A row that was unknown has had every cell written.)
  if (known) shown_.Copy(row, 1, columns, &screen.At(row, 1));
  shown_.RowKnown(row);
}

// Erases from the column to the screen's last in black; the cursor stays.
void TerminalRenderer::EraseRest(const Screen& screen, int row, int column, std::string& out) {
  const int columns = VisibleColumns();
  MoveTo(row, column, &screen, out);
  BlankPen(screen.At(row, column).color, out);
  out += Erase(columns - column + 1, columns < shown_.columns());
  shown_.Copy(row, column, columns, &screen.At(row, column));
}

void TerminalRenderer::CursorPlace(const CursorState& cursor, bool atEnd, int& row, int& column) const {
  row = cursor.row;
  column = cursor.column;
  if (column > kScreenColumns) {
    // Past the end of its row. At the end the next output (the shell's
    // prompt) belongs on the next row; while a line is typed the cursor
    // stays on the row's last cell.
    if (atEnd && row < shown_.rows()) {
      ++row;
      column = 1;
    } else {
      column = kScreenColumns;
    }
  }
  row = std::clamp(row, 1, shown_.rows());
  column = std::clamp(column, 1, shown_.columns());
}

void TerminalRenderer::ShowCursor(const CursorState& cursor, std::string& out) {
  if (!cursor.visible) {
    modes_.Visibility(false, out);
    return;
  }
  int row, column;
  CursorPlace(cursor, false, row, column);
  MoveTo(row, column, nullptr, out);
  modes_.Shape(cursor.insert, out);
  modes_.Visibility(true, out);
}

std::string TerminalRenderer::Render(const Screen& screen, const CursorState& cursor) {
  std::string out;
  if (!shown_.AnyKnown()) out.reserve(1024);  // the whole screen goes out
  if (const int lines = BestScroll(screen); lines > 0) Scroll(lines, out);
  const int rows = VisibleRows();
  for (int r = 1; r <= rows; ++r) {
    if (!SameRow(screen, r, r)) PaintRow(screen, r, out);
  }
  if (clearLastRow_) ClearLastRow(out);
  if (clearOutside_) ClearOutside(out);
  ShowCursor(cursor, out);
  lastCursor_ = cursor;
  rendered_ = true;
  return out;
}

void TerminalRenderer::BlankCells(int row, int column, int count, std::string& out) {
  MoveTo(row, column, nullptr, out);
  BlankPen(BaseColor(shown_.pen()), out);  // black
  const int last = column + count - 1;
  if (traits_.backColorErase) {
    out += Erase(count, last < shown_.columns());  // the cursor stays
    return;
  }
  out.append(static_cast<std::size_t>(count), ' ');
  shown_.Wrote(last);
}

void TerminalRenderer::ClearLastRow(std::string& out) {
  clearLastRow_ = false;
  if (shown_.rows() < kScreenRows) return;
  BlankCells(kScreenRows, 1, VisibleColumns(), out);
}

// As for row 25: the columns right of the screen in its 25 rows, then the
// rows below it whole.
void TerminalRenderer::ClearOutside(std::string& out) {
  clearOutside_ = false;
  const int columns = shown_.columns();
  if (columns > kScreenColumns) {
    for (int r = 1; r <= std::min(shown_.rows(), kScreenRows); ++r) {
      BlankCells(r, kScreenColumns + 1, columns - kScreenColumns, out);
    }
  }
  for (int r = kScreenRows + 1; r <= shown_.rows(); ++r) BlankCells(r, 1, columns, out);
}

std::string TerminalRenderer::Bell() { return modes_.Bell(); }

std::string TerminalRenderer::Tone(int frequency, std::int64_t micros) {
  return modes_.Tone(frequency, micros);
}

std::string TerminalRenderer::LookForOthers() {
  std::string out;
  if (shown_.penKnown()) out += "\x1b[0m";
  shown_.ForgetPen();
  modes_.Visibility(true, out);
  return out;
}

std::string TerminalRenderer::Finish(bool endLine) {
  std::string out;
  if (rendered_) {
    int row, column;
    CursorPlace(lastCursor_, true, row, column);
    MoveTo(row, column, nullptr, out);
    if (endLine && column != 1) out += "\r\n";
  }
  modes_.AppendGiveBack(out);
  modes_.GivenBack();
  shown_.ForgetPen();
  return out;
}

std::string TerminalRenderer::EmergencyFinish() const {
  // Before the first screen the terminal shows the shell's lines, and a
  // report of the crash belongs below them.
  std::string out = "\x18";
  out.reserve(64);
  if (rendered_) {
    int row, column;
    CursorPlace(lastCursor_, true, row, column);
    out += Cup(row, column);
    if (column != 1) out += "\r\n";
  }
  modes_.AppendGiveBack(out);
  return out;
}
