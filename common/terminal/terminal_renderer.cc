#include "common/terminal/terminal_renderer.h"

#include <algorithm>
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

std::string Csi(int n, char final) { return "\x1b[" + (n == 1 ? std::string() : std::to_string(n)) + final; }

std::string Cup(int row, int column) {
  if (column == 1) return row == 1 ? "\x1b[H" : "\x1b[" + std::to_string(row) + "H";
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

const std::string& Shortest(const std::string& a, const std::string& b) {
  return b.size() < a.size() ? b : a;
}

}  // namespace

TerminalRenderer::TerminalRenderer(Charset charset, TerminalTraits traits)
    : charset_(std::move(charset)), traits_(traits) {}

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
    out += "\x1b[?" + std::string(kEscapeOnMetaModes) + "s\x1b[?" + std::string(kEscapeOnMetaModes) + "h";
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
  for (auto& row : shown_) row.fill(Shown{});
  clearOutside_ = true;
  // Before the first screen row 25 shows what it showed, as it should.
  if (rendered_) clearLastRow_ = true;
  cursorKnown_ = false;
  wrapPending_ = false;
  penKnown_ = false;
  visibilityKnown_ = false;
  shapeKnown_ = false;
}

int TerminalRenderer::VisibleRows() const { return std::min(kTextRows, rows_); }
int TerminalRenderer::VisibleColumns() const { return std::min(kScreenColumns, columns_); }

bool TerminalRenderer::SameLook(const Cell& cell, const Shown& shown) const {
  if (!shown.known) return false;
  if (charset_.IsBlank(cell.ch) && charset_.IsBlank(shown.ch)) return true;  // a blank's colour is unseen
  return cell.ch == shown.ch && cell.color == shown.color;
}

int TerminalRenderer::RowCost(const Screen& screen, int row, int shownRow) const {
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
  if (columns_ > kScreenColumns || rows < 2) return 0;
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
  for (int r = 0; r + lines < rows; ++r) shown_[r] = shown_[r + lines];
  for (int r = rows - lines; r < rows; ++r) shown_[r].fill(Shown{});  // erased in an unknown colour
}

void TerminalRenderer::SetPen(TextColor color, std::string& out) {
  const int fg = kSgrOfPcColor[BaseColor(color)];
  if (!penKnown_) {
    out += "\x1b[0;40;" + std::to_string(fg) + (IsBlinking(color) ? ";5m" : "m");
  } else if (pen_ != color) {
    std::string parameters;
    if (BaseColor(pen_) != BaseColor(color)) {
      // The Linux console shows 90-97 as bold plus colour, and 30-37 do not
      // end the bold: normal intensity first. Other terminals have it anyway.
      if (BaseColor(pen_) >= 8 && BaseColor(color) < 8) parameters = "22;";
      parameters += std::to_string(fg);
    }
    if (IsBlinking(pen_) != IsBlinking(color)) {
      if (!parameters.empty()) parameters += ';';
      parameters += IsBlinking(color) ? "5" : "25";
    }
    out += "\x1b[" + parameters + "m";
  }
  penKnown_ = true;
  pen_ = color;
}

std::string TerminalRenderer::Vertical(int fromRow, int toRow) const {
  if (fromRow == toRow) return "";
  std::string best = "\x1b[" + std::to_string(toRow) + "d";
  if (toRow > fromRow) {
    const int n = toRow - fromRow;
    best = Shortest(best, Csi(n, 'B'));
    if (traits_.lineFeedMoves && n <= 4) best = Shortest(best, std::string(static_cast<size_t>(n), '\n'));
  } else {
    best = Shortest(best, Csi(fromRow - toRow, 'A'));
  }
  return best;
}

// The cheapest way along a row. Moving right over cells that already show
// the model in the current colours can be done by writing them again.
std::string TerminalRenderer::Horizontal(int row, int fromColumn, int toColumn, const Screen* screen) const {
  if (fromColumn == toColumn) return "";
  if (toColumn == 1) return "\r";
  std::string best = Csi(toColumn, 'G');
  if (toColumn < fromColumn) {
    const int n = fromColumn - toColumn;
    best = Shortest(best, Csi(n, 'D'));
    if (n <= 3) best = Shortest(best, std::string(static_cast<size_t>(n), '\b'));
    return best;
  }
  best = Shortest(best, Csi(toColumn - fromColumn, 'C'));
  if (screen && penKnown_ && toColumn - fromColumn <= 8) {
    std::string again;
    for (int c = fromColumn; c < toColumn; ++c) {
      const Cell& cell = screen->At(row, c);
      if (!SameLook(cell, shown_[row - 1][c - 1])) return best;
      if (charset_.IsBlank(cell.ch) ? IsBlinking(pen_) : cell.color != pen_) return best;
      again += charset_.Glyph(cell.ch);
    }
    if (again.size() < best.size()) best = again;
  }
  return best;
}

void TerminalRenderer::MoveTo(int row, int column, const Screen* screen, std::string& out) {
  if (cursorKnown_ && !wrapPending_ && cursorRow_ == row && cursorColumn_ == column) return;
  std::string best = Cup(row, column);
  if (cursorKnown_) {
    // With a wrap pending only a carriage return is sure to behave the
    // same everywhere: it goes to column 1 of the same row.
    const int fromColumn = wrapPending_ ? 1 : cursorColumn_;
    std::string relative = (wrapPending_ ? "\r" : "") + Vertical(cursorRow_, row);
    relative += Horizontal(row, fromColumn, column, screen);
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
  shown_[row - 1][column - 1] = {cell.ch, cell.color, true};
  if (column >= columns_) {
    wrapPending_ = true;  // the terminal waits to wrap; position explicitly next
    cursorColumn_ = columns_;
  } else {
    cursorColumn_ = column + 1;
  }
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
  if (const int lines = BestScroll(screen); lines > 0) Scroll(lines, out);
  const int rows = VisibleRows();
  const int columns = VisibleColumns();
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= columns; ++c) {
      if (!SameLook(screen.At(r, c), shown_[r - 1][c - 1])) Paint(screen, r, c, out);
    }
  }
  if (clearLastRow_) ClearLastRow(out);
  if (clearOutside_) ClearOutside(out);
  ShowCursor(cursor, out);
  lastCursor_ = cursor;
  rendered_ = true;
  return out;
}

// Spaces on black rather than an erase, which some terminals (screen) fill
// with their own background colour.
void TerminalRenderer::ClearLastRow(std::string& out) {
  clearLastRow_ = false;
  if (rows_ < kScreenRows) return;
  MoveTo(kScreenRows, 1, nullptr, out);
  BlankPen(pen_, out);
  const int columns = VisibleColumns();
  out.append(static_cast<std::size_t>(columns), ' ');
  if (columns >= columns_) {
    wrapPending_ = true;
    cursorColumn_ = columns_;
  } else {
    cursorColumn_ = columns + 1;
  }
}

// Spaces on black, as for row 25: the columns right of the screen in its
// 25 rows, then the rows below it whole.
void TerminalRenderer::ClearOutside(std::string& out) {
  clearOutside_ = false;
  auto blanks = [&](int row, int fromColumn) {
    MoveTo(row, fromColumn, nullptr, out);
    BlankPen(pen_, out);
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

std::string TerminalRenderer::FinishSequences() const {
  std::string out;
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
  if (!traits_.linuxConsole && started_) out += "\x1b[?" + std::string(kEscapeOnMetaModes) + "r";
  return out;
}

std::string TerminalRenderer::Finish(const CursorState& cursor, bool endLine) {
  std::string out;
  if (rendered_) {
    int row, column;
    CursorPlace(cursor, true, row, column);
    MoveTo(row, column, nullptr, out);
    if (endLine && column != 1) out += "\r\n";
  }
  out += FinishSequences();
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
  if (!rendered_) return "\x18" + FinishSequences();
  int row, column;
  CursorPlace(lastCursor_, true, row, column);
  return "\x18" + Cup(row, column) + (column != 1 ? "\r\n" : "") + FinishSequences();
}
