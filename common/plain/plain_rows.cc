#include "common/plain/plain_rows.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace {

std::string_view WithoutTrailingBlanks(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

// Whole rows of cells compared at once first: most rows are unchanged or
// blank in every cell, colour and all.
bool SameCells(const Screen& a, const Screen& b, int row) {
  return std::memcmp(&a.At(row, 1), &b.At(row, 1), sizeof(Cell) * kScreenColumns) == 0;
}

bool IsBlank(const Screen& screen, int row) {
  static const Screen kBlank;
  if (SameCells(screen, kBlank, row)) return true;
  for (int column = 1; column <= kScreenColumns; ++column) {
    if (screen.At(row, column).ch != ' ') return false;
  }
  return true;
}

// The characters of a row, without the heap: every row that goes out is
// read so.
struct RowChars {
  RowChars(const Screen& screen, int row) {
    for (int column = 1; column <= kScreenColumns; ++column)
      text[column - 1] = static_cast<char>(screen.At(row, column).ch);
  }
  std::string_view view() const { return {text, kScreenColumns}; }
  char text[kScreenColumns];
};

}  // namespace

PlainRows::PlainRows(WriteText writeText, EndLine endLine, bool answersShown)
    : writeText_(std::move(writeText)), endLine_(std::move(endLine)), answersShown_(answersShown) {}

bool PlainRows::Changed(const Screen& screen, int row) const {
  if (SameCells(screen, shown_, row)) return false;
  for (int column = 1; column <= kScreenColumns; ++column) {
    if (screen.At(row, column).ch != shown_.At(row, column).ch) return true;
  }
  return false;
}

void PlainRows::Take(const Screen& screen, int row) {
  // The row at once: cell by cell the copy is not vectorised, as the
  // compiler cannot tell the two screens apart.
  std::memcpy(&shown_.At(row, 1), &screen.At(row, 1), sizeof(Cell) * kScreenColumns);
}

void PlainRows::CompleteOpenRow(const Screen& screen) {
  const RowChars chars(screen, openRow_);
  const std::string_view row = chars.view();
  if (row.starts_with(openText_)) {
    const std::string_view rest = WithoutTrailingBlanks(row.substr(openText_.size()));
    if (!rest.empty()) writeText_(rest);
    endLine_();
  } else {
    endLine_();
    writeText_(WithoutTrailingBlanks(row));
    endLine_();
  }
  lastRow_ = openRow_;
  openRow_ = 0;
}

void PlainRows::Write(const Screen& screen, const CursorState* cursor, int last, bool finishing) {
  // Each row looked at once: whether it changed, whether it is blank.
  std::array<bool, kTextRows + 1> changed{};
  std::array<bool, kTextRows + 1> blank{};
  for (int row = 1; row <= last; ++row) {
    changed[row] = Changed(screen, row);
    blank[row] = IsBlank(screen, row);
  }
  auto goesOut = [&](int row) { return changed[row] && !blank[row]; };
  // The prompt's row stays open only as the last row to go out.
  int openAt = cursor != nullptr && cursor->row >= 1 && cursor->row <= last ? cursor->row : 0;
  for (int row = openAt + 1; openAt != 0 && row <= last; ++row) {
    if (goesOut(row)) openAt = 0;
  }
  for (int row = 1; row <= last; ++row) {
    if (row == openRow_) {
      if (changed[row]) {
        CompleteOpenRow(screen);
        Take(screen, row);
      }
      continue;
    }
    if (row != openAt && !goesOut(row)) {
      if (changed[row]) Take(screen, row);  // blank now
      continue;
    }
    if (openRow_ != 0) {
      endLine_();
      lastRow_ = openRow_;
      openRow_ = 0;
    }
    // Blank rows between the last row that went out and this one, as
    // empty lines; not when something that did not change stands there.
    const int gapFrom = std::max(1, lastRow_ + 1);
    bool gap = gapFrom < row;
    for (int between = gapFrom; gap && between < row; ++between) gap = blank[between];
    for (int between = gapFrom; gap && between < row; ++between) endLine_();
    const RowChars chars(screen, row);
    const std::string_view text = chars.view();
    if (row == openAt) {
      openText_ = text.substr(0, static_cast<std::size_t>(std::clamp(cursor->column - 1, 0, kScreenColumns)));
      if (!openText_.empty()) writeText_(openText_);
      openRow_ = row;
    } else {
      writeText_(WithoutTrailingBlanks(text));
      endLine_();
    }
    Take(screen, row);
    lastRow_ = row;
  }
  if (finishing && openRow_ != 0) {
    endLine_();
    lastRow_ = openRow_;
    openRow_ = 0;
  }
}

void PlainRows::Present(const Screen& screen, const CursorState& cursor) {
  latest_ = screen;
  unwritten_ = true;
  if (cursor.visible && openRow_ == 0) {
    Write(screen, &cursor, kTextRows, false);
    unwritten_ = false;
  }
}

void PlainRows::AnswerTaken(const Screen& screen, const CursorState& cursor) {
  latest_ = screen;
  unwritten_ = false;
  if (answersShown_ && openRow_ != 0) {
    // The terminal has shown the answer and ended its line.
    const int end = std::clamp(cursor.row, openRow_, kTextRows);
    for (int row = openRow_; row <= end; ++row) Take(screen, row);
    lastRow_ = end;
    openRow_ = 0;
    return;
  }
  Write(screen, nullptr, kTextRows, true);
}

void PlainRows::TextAreaScrolling(const Screen& before) {
  if (openRow_ == 1 || (Changed(before, 1) && !IsBlank(before, 1))) Write(before, nullptr, 1, false);
  if (openRow_ == 1) {
    endLine_();
    lastRow_ = 1;
    openRow_ = 0;
  }
  shown_.ScrollTextArea();
  latest_ = before;
  latest_.ScrollTextArea();
  unwritten_ = true;
  --lastRow_;
  if (openRow_ != 0) --openRow_;
}

void PlainRows::TextAreaCleared() {
  if (openRow_ != 0) endLine_();
  openRow_ = 0;
  shown_.ClearTextArea();
  latest_.ClearTextArea();
  lastRow_ = 0;
}

void PlainRows::Notice(Display::Moment moment, const Screen& screen, const CursorState& cursor) {
  switch (moment) {
    case Display::Moment::kCleared:
      TextAreaCleared();
      break;
    case Display::Moment::kScrolling:
      TextAreaScrolling(screen);
      break;
    case Display::Moment::kAnswerTaken:
      AnswerTaken(screen, cursor);
      break;
    case Display::Moment::kDelaying:
      Delaying(screen);
      break;
  }
}

void PlainRows::Delaying(const Screen& screen) {
  latest_ = screen;
  unwritten_ = false;
  Write(screen, nullptr, kTextRows, true);
}

void PlainRows::Finish() {
  if (unwritten_) Write(latest_, nullptr, kTextRows, true);
  unwritten_ = false;
  if (openRow_ != 0) {
    endLine_();
    lastRow_ = openRow_;
    openRow_ = 0;
  }
}
