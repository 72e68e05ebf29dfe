#include "common/terminal/terminal_renderer.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

namespace {

// SGR foreground of each PC colour: PC 1 is blue, ANSI 1 red, and the
// bright eight are 90-97, not bold.
constexpr int kSgrOfPcColor[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};

// The Linux console takes a bell length below 2 s only (a longer one
// silences the bell).
constexpr std::int64_t kLongestBellMillis = 1999;

// xterm's private modes that make Meta (1036) and Alt (1039) send ESC
// before the key; XTSAVE and XTRESTORE keep the terminal's own setting.
constexpr std::string_view kEscapeOnMetaModes = "1036;1039";
// The cursor in the PC's light grey (OSC 12). The terminal's own is given
// back as it named it: OSC 112 (the default again) is ignored by some
// (rxvt), and what the user set is not the default anyway.
constexpr std::string_view kCursorColor = "\x1b]12;rgb:aa/aa/aa\a";

std::string CursorColour(std::string_view name) { return "\x1b]12;" + std::string(name) + "\a"; }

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
    : charset_(std::move(charset)), traits_(traits) {
  for (auto& row : shown_) row.fill(Shown{' ', kUnknown});
  rowUnknown_.fill(true);
}

std::string TerminalRenderer::CursorQueries() { return "\x1bP$q q\x1b\\\x1b]12;?\a\x1b[c"; }

std::string TerminalRenderer::Start() {
  started_ = true;
  visibilityKnown_ = true;
  cursorVisible_ = false;
  std::string out;
  colourToGiveBack_.clear();
  if (!traits_.linuxConsole && !found_.colour.empty()) {
    out += kCursorColor;  // followed by the ESC of the next sequence
    colourToGiveBack_ = found_.colour;
  }
  out += "\x1b[?1l\x1b>\x1b[?25l";
  if (!traits_.linuxConsole) {
    out.append("\x1b[?").append(kEscapeOnMetaModes).append("s\x1b[?").append(kEscapeOnMetaModes).append("h");
  }
  return out;
}

void TerminalRenderer::SetSize(int rows, int columns) {
  if (rows <= 0 || columns <= 0) return;  // the terminal does not say: keep what we assumed
  if (rows == rows_ && columns == columns_) return;
  rows_ = rows;
  columns_ = columns;
  Invalidate();
}

void TerminalRenderer::Invalidate() {
  for (auto& row : shown_) row.fill(Shown{' ', kUnknown});
  rowUnknown_.fill(true);
  anyKnown_ = false;
  clearOutside_ = true;
  clearLastRow_ = true;
  cursorKnown_ = false;
  wrapPending_ = false;
  penKnown_ = false;
  visibilityKnown_ = false;
  shapeKnown_ = false;
}

int TerminalRenderer::VisibleRows() const { return std::min(kTextRows, rows_); }
int TerminalRenderer::VisibleColumns() const { return std::min(kScreenColumns, columns_); }

bool TerminalRenderer::SameLook(const Cell& cell, const Shown& shown) const {
  if (shown.color == kUnknown) return false;
  if (charset_.IsBlank(cell.ch) && charset_.IsBlank(shown.ch)) return true;  // a blank's colour is unseen
  return cell == shown;
}

// Most rows are as they were: compared whole first, cell by cell only
// where they differ.
bool TerminalRenderer::SameRow(const Screen& screen, int row, int shownRow) const {
  static_assert(sizeof(Cell) == 2, "cells compare as bytes");
  return std::memcmp(&screen.At(row, 1), shown_[shownRow - 1].data(),
                     sizeof(Cell) * static_cast<std::size_t>(VisibleColumns())) == 0;
}

int TerminalRenderer::RowCost(const Screen& screen, int row, int shownRow) const {
  if (SameRow(screen, row, shownRow)) return 0;
  int cost = 0;
  const int columns = VisibleColumns();
  for (int c = 1; c <= columns; ++c) {
    if (!SameLook(screen.At(row, c), shown_[shownRow - 1][c - 1])) ++cost;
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
  if (!anyKnown_ || columns_ > kScreenColumns || rows < 2) return 0;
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
  const bool margins = rows < rows_;  // else the whole terminal is the text area
  if (margins) {
    out += "\x1b[1;" + std::to_string(rows) + "r";
    // Setting the margins homes the cursor.
    cursorKnown_ = true;
    wrapPending_ = false;
    cursorRow_ = cursorColumn_ = 1;
  }
  MoveTo(rows, 1, nullptr, out);
  for (int i = 0; i < lines; ++i)
    out += traits_.lineFeedMoves ? "\n"
                                 : "\x1b"
                                   "D";
  if (margins) {
    out += "\x1b[r";  // homes the cursor too
    cursorRow_ = cursorColumn_ = 1;
  }
  for (int r = 0; r + lines < rows; ++r) {
    shown_[r] = shown_[r + lines];
    rowUnknown_[r] = rowUnknown_[r + lines];
  }
  for (int r = rows - lines; r < rows; ++r) {
    shown_[r].fill(Shown{' ', kUnknown});  // erased in an unknown colour
    rowUnknown_[r] = true;
  }
}

void TerminalRenderer::SetPen(TextColor color, std::string& out) {
  const int fg = kSgrOfPcColor[BaseColor(color)];
  if (!penKnown_) {
    out += Seq("\x1b[0;40;").Number(fg).Add(IsBlinking(color) ? ";5m" : "m");
  } else if (pen_ != color) {
    Seq seq("\x1b[");
    const std::size_t start = seq.size();
    if (BaseColor(pen_) != BaseColor(color)) {
      // The Linux console shows 90-97 as bold plus colour, and 30-37 do not
      // end the bold: normal intensity first. Other terminals have it anyway.
      if (BaseColor(pen_) >= 8 && BaseColor(color) < 8) seq.Add("22;");
      seq.Number(fg);
    }
    if (IsBlinking(pen_) != IsBlinking(color)) {
      if (seq.size() != start) seq.Add(';');
      seq.Add(IsBlinking(color) ? "5" : "25");
    }
    out += seq.Add('m');
  }
  penKnown_ = true;
  pen_ = color;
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
  if (screen && penKnown_ && toColumn - fromColumn <= 8) {
    Seq again;
    for (int c = fromColumn; c < toColumn; ++c) {
      const Cell& cell = screen->At(row, c);
      if (!SameLook(cell, shown_[row - 1][c - 1])) return best;
      if (charset_.IsBlank(cell.ch) ? IsBlinking(pen_) : cell.color != pen_) return best;
      const std::string_view glyph = charset_.Glyph(cell.ch);
      if (again.size() + glyph.size() >= best.size()) return best;  // no shorter
      again.Add(glyph);
    }
    if (again.size() < best.size()) best = again;
  }
  return best;
}

void TerminalRenderer::MoveTo(int row, int column, const Screen* screen, std::string& out) {
  if (cursorKnown_ && !wrapPending_ && cursorRow_ == row && cursorColumn_ == column) return;
  if (cursorKnown_ && traits_.lineFeedMoves && row == cursorRow_ + 1 && column == 1) {
    // The move of most paints, to the start of the next row: what the
    // search below finds, found at once.
    out += wrapPending_ ? "\r\n" : cursorColumn_ == 1 ? "\n" : "\n\r";
    wrapPending_ = false;
    cursorRow_ = row;
    cursorColumn_ = 1;
    return;
  }
  Seq best = Cup(row, column);
  if (cursorKnown_) {
    // With a wrap pending only a carriage return is sure to behave the
    // same everywhere: it goes to column 1 of the same row.
    const int fromColumn = wrapPending_ ? 1 : cursorColumn_;
    Seq relative;
    if (wrapPending_) relative.Add('\r');
    relative.Add(Vertical(cursorRow_, row).view());
    relative.Add(Horizontal(row, fromColumn, column, screen).view());
    if (relative.size() < best.size()) best = relative;
  }
  out += best;
  cursorKnown_ = true;
  wrapPending_ = false;
  cursorRow_ = row;
  cursorColumn_ = column;
}

void TerminalRenderer::BlankPen(TextColor color, std::string& out) {
  // A blank needs only the black background, whatever the foreground; only
  // glyphs blink.
  if (!penKnown_) {
    SetPen(BaseColor(color), out);
  } else if (IsBlinking(pen_)) {
    SetPen(BaseColor(pen_), out);
  }
}

void TerminalRenderer::Paint(const Screen& screen, int row, int column, std::string& out) {
  const Cell& cell = screen.At(row, column);
  MoveTo(row, column, &screen, out);
  if (charset_.IsBlank(cell.ch)) {
    BlankPen(cell.color, out);
  } else {
    SetPen(cell.color, out);
  }
  out += charset_.Glyph(cell.ch);
  shown_[row - 1][column - 1] = cell;
  anyKnown_ = true;
  if (column >= columns_) {
    wrapPending_ = true;  // the terminal waits to wrap; position explicitly next
    cursorColumn_ = columns_;
  } else {
    cursorColumn_ = column + 1;
  }
}

// The cells of a row that differ from what the terminal shows. Where the
// terminal erases in black, the blanks that end the row are erased when
// that is shorter than writing them.
void TerminalRenderer::PaintRow(const Screen& screen, int row, std::string& out) {
  const int columns = VisibleColumns();
  const ShownRow& shown = shown_[row - 1];
  int paintTo = columns;
  if (traits_.backColorErase) {
    // A row as ClearScreen leaves it is blank throughout.
    static const ShownRow kClearedRow{};
    int blanks = 1;
    if (std::memcmp(&screen.At(row, 1), kClearedRow.data(),
                    sizeof(Cell) * static_cast<std::size_t>(columns)) != 0) {
      blanks = columns;
      while (blanks >= 1 && charset_.IsBlank(screen.At(row, blanks).ch)) --blanks;
      ++blanks;  // the first of the blanks that end the row
    }
    int from = 0;  // the first of them that the terminal does not show
    int unshown = 0;
    if (rowUnknown_[row - 1]) {
      from = blanks <= columns ? blanks : 0;
      unshown = columns - blanks + 1;
    } else {
      for (int c = blanks; c <= columns; ++c) {
        if (SameLook(screen.At(row, c), shown[c - 1])) continue;
        if (from == 0) from = c;
        ++unshown;
      }
    }
    if (from != 0 && unshown > static_cast<int>(Erase(columns - from + 1, columns < columns_).size()))
      paintTo = from - 1;
  }
  for (int c = 1; c <= paintTo;) {
    if (SameLook(screen.At(row, c), shown[c - 1])) {
      ++c;
      continue;
    }
    Paint(screen, row, c, out);
    ++c;
    // The cells right behind it that need no move and no other colours go
    // out with it, as Paint would send them.
    char run[kScreenColumns * sizeof(Charset::Tables::Bytes::text)];
    std::size_t length = 0;
    for (; c <= paintTo && !wrapPending_; ++c) {
      const Cell& cell = screen.At(row, c);
      if (SameLook(cell, shown[c - 1])) break;
      if (charset_.IsBlank(cell.ch) ? IsBlinking(pen_) : cell.color != pen_) break;
      const std::string_view glyph = charset_.Glyph(cell.ch);
      for (char b : glyph) run[length++] = b;
      shown_[row - 1][c - 1] = cell;
      if (c >= columns_) {
        wrapPending_ = true;
        cursorColumn_ = columns_;
      } else {
        cursorColumn_ = c + 1;
      }
    }
    out.append(run, length);
  }
  if (paintTo < columns) EraseRest(screen, row, paintTo + 1, out);
  // Every cell of the row shows the model's now, also a blank left as it
  // was in another colour: the row compares whole with the model's next
  // time. (A row that was unknown has had every cell written.)
  if (!rowUnknown_[row - 1])
    std::copy(&screen.At(row, 1), &screen.At(row, columns) + 1, shown_[row - 1].begin());
  rowUnknown_[row - 1] = false;
  anyKnown_ = true;
}

// Erases from the column to the screen's last in black; the cursor stays.
void TerminalRenderer::EraseRest(const Screen& screen, int row, int column, std::string& out) {
  const int columns = VisibleColumns();
  MoveTo(row, column, &screen, out);
  BlankPen(screen.At(row, column).color, out);
  out += Erase(columns - column + 1, columns < columns_);
  std::copy(&screen.At(row, column), &screen.At(row, columns) + 1, &shown_[row - 1][column - 1]);
  anyKnown_ = true;
}

void TerminalRenderer::CursorPlace(const CursorState& cursor, bool atEnd, int& row, int& column) const {
  row = cursor.row;
  column = cursor.column;
  if (column > kScreenColumns) {
    // Past the end of its row. At the end the next output (the shell's
    // prompt) belongs on the next row; while a line is typed the cursor
    // stays on the row's last cell.
    if (atEnd && row < rows_) {
      ++row;
      column = 1;
    } else {
      column = kScreenColumns;
    }
  }
  row = std::clamp(row, 1, rows_);
  column = std::clamp(column, 1, columns_);
}

void TerminalRenderer::ShowCursor(const CursorState& cursor, std::string& out) {
  if (!cursor.visible) {
    if (!visibilityKnown_ || cursorVisible_) out += "\x1b[?25l";
    visibilityKnown_ = true;
    cursorVisible_ = false;
    return;
  }
  int row, column;
  CursorPlace(cursor, false, row, column);
  MoveTo(row, column, nullptr, out);
  // Only where the terminal's own shape can be given back: the Linux
  // console's is its default, another's is known when it told it.
  const bool shapeOwned = traits_.linuxConsole || found_.style.has_value();
  if (shapeOwned && (!shapeKnown_ || shapeInsert_ != cursor.insert)) {
    // A block in insert mode, an underline in overwrite mode, blinking as
    // on the PC. The Linux console has its own sequence and a half block.
    if (traits_.linuxConsole) {
      out += cursor.insert ? "\x1b[?4c" : "\x1b[?2c";
    } else {
      out += cursor.insert ? "\x1b[1 q" : "\x1b[3 q";
      styleToGiveBack_ = found_.style;
    }
    shapeKnown_ = true;
    shapeInsert_ = cursor.insert;
    shapeChanged_ = true;
  }
  if (!visibilityKnown_ || !cursorVisible_) out += "\x1b[?25h";
  visibilityKnown_ = true;
  cursorVisible_ = true;
}

std::string TerminalRenderer::Render(const Screen& screen, const CursorState& cursor) {
  std::string out;
  if (!anyKnown_) out.reserve(1024);  // the whole screen goes out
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

// Spaces on black, or an erase where that fills with black.
void TerminalRenderer::ClearLastRow(std::string& out) {
  clearLastRow_ = false;
  if (rows_ < kScreenRows) return;
  MoveTo(kScreenRows, 1, nullptr, out);
  BlankPen(pen_, out);
  const int columns = VisibleColumns();
  if (traits_.backColorErase) {
    out += Erase(columns, columns < columns_);
    return;
  }
  out.append(static_cast<std::size_t>(columns), ' ');
  if (columns >= columns_) {
    wrapPending_ = true;
    cursorColumn_ = columns_;
  } else {
    cursorColumn_ = columns + 1;
  }
}

// Spaces on black, as for row 25 (or an erase to the end of the line where
// that fills with black): the columns right of the screen in its 25 rows,
// then the rows below it whole.
void TerminalRenderer::ClearOutside(std::string& out) {
  clearOutside_ = false;
  auto blanks = [&](int row, int fromColumn) {
    MoveTo(row, fromColumn, nullptr, out);
    BlankPen(pen_, out);
    if (traits_.backColorErase) {
      out += "\x1b[K";  // the cursor stays
      return;
    }
    out.append(static_cast<std::size_t>(columns_ - fromColumn + 1), ' ');
    wrapPending_ = true;  // the last column written
    cursorColumn_ = columns_;
  };
  if (columns_ > kScreenColumns) {
    for (int r = 1; r <= std::min(rows_, kScreenRows); ++r) blanks(r, kScreenColumns + 1);
  }
  for (int r = kScreenRows + 1; r <= rows_; ++r) blanks(r, 1);
}

std::string TerminalRenderer::Bell() {
  std::string out;
  if (traits_.linuxConsole && bellChanged_) out = "\x1b[10]\x1b[11]";  // the console's own bell again
  bellChanged_ = false;
  return out + "\a";
}

std::string TerminalRenderer::Tone(int frequency, std::int64_t micros) {
  if (!traits_.linuxConsole) {
    if (toneRun_) return "";
    toneRun_ = true;
    return "\a";
  }
  bellChanged_ = true;
  const std::int64_t millis = std::clamp<std::int64_t>((micros + 500) / 1000, 1, kLongestBellMillis);
  return "\x1b[10;" + std::to_string(frequency) + "]\x1b[11;" + std::to_string(millis) + "]\a";
}

std::string TerminalRenderer::LookForOthers() {
  std::string out;
  if (penKnown_) out += "\x1b[0m";
  penKnown_ = false;
  if (!visibilityKnown_ || !cursorVisible_) out += "\x1b[?25h";
  visibilityKnown_ = true;
  cursorVisible_ = true;
  return out;
}

void TerminalRenderer::AppendFinishSequences(std::string& out) const {
  // Only what Start set is put back: the terminal's own Alt key mode and
  // cursor colour are left as the user has them otherwise. The colour
  // first, so that sequences led by ESC follow it.
  if (started_ && !colourToGiveBack_.empty()) out += CursorColour(colourToGiveBack_);
  out += "\x1b[0m";
  if (shapeChanged_) {
    if (traits_.linuxConsole) {
      out += "\x1b[?0c";
    } else if (styleToGiveBack_) {
      out += "\x1b[" + std::to_string(*styleToGiveBack_) + " q";
    }
  }
  out += "\x1b[?25h";
  if (traits_.linuxConsole && bellChanged_) out += "\x1b[10]\x1b[11]";
  if (!traits_.linuxConsole && started_) out.append("\x1b[?").append(kEscapeOnMetaModes).append("r");
}

std::string TerminalRenderer::Finish(bool endLine) {
  std::string out;
  if (rendered_) {
    int row, column;
    CursorPlace(lastCursor_, true, row, column);
    MoveTo(row, column, nullptr, out);
    if (endLine && column != 1) out += "\r\n";
  }
  AppendFinishSequences(out);
  started_ = false;
  penKnown_ = false;
  visibilityKnown_ = false;
  shapeKnown_ = false;
  shapeChanged_ = false;
  bellChanged_ = false;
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
  AppendFinishSequences(out);
  return out;
}
