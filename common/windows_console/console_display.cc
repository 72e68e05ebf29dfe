#include "common/windows_console/console_display.h"

#include <algorithm>

#include "common/windows_console/console_cells.h"

ConsoleDisplay::ConsoleDisplay(ConsoleSession& session, Clock& clock, TonePlayer& tones)
    : session_(session), clock_(clock), tones_(tones), blink_(clock.NowMicros()) {}

void ConsoleDisplay::Present(const Screen& screen, const CursorState& cursor) {
  // Until the program draws, the console keeps what it showed: a failure
  // before the first screen reports under the shell's last lines.
  if (!shown_ && screen == Screen() && cursor == CursorState()) return;
  shown_ = true;
  screen_ = screen;
  cursor_ = cursor;
  Show();
}

void ConsoleDisplay::Show() {
  if (released_) return;
  blinks_ = ConsoleRenderer::HasBlinkingText(screen_);
  blinkShown_ = blink_.Shown(clock_.NowMicros());
  ClearBesideScreen(repaint_);
  repaint_ = false;
  // Row 25, which the model leaves to the machine, blank on black from the
  // first screen on, as beside it: no old line of the shell's stands below
  // the menu. Nothing writes there afterwards.
  if (!row25Cleared_) ClearRow25();
  row25Cleared_ = true;
  const COORD origin = session_.origin();
  for (ConsoleRenderer::Run& run : renderer_.Render(screen_, blinkShown_)) {
    const COORD size = {static_cast<SHORT>(run.cells.size()), 1};
    const SHORT left = static_cast<SHORT>(origin.X + run.column - 1);
    const SHORT top = static_cast<SHORT>(origin.Y + run.row - 1);
    SMALL_RECT area = {left, top, static_cast<SHORT>(left + size.X - 1), top};
    // A buffer smaller than the screen shows the part that fits.
    ::WriteConsoleOutputW(session_.output(), run.cells.data(), size, {0, 0}, &area);
  }
  PlaceCursor(cursor_, false);
}

void ConsoleDisplay::ClearBesideScreen(bool always) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(session_.output(), &info)) return;
  const COORD window = {static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1),
                        static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1)};
  if (!always && window.X == clearedWindow_.X && window.Y == clearedWindow_.Y) return;
  clearedWindow_ = window;
  // The window's extent from the screen's corner, within the buffer; never
  // the lines above the screen, which are the shell's.
  const COORD origin = session_.origin();
  const int right = std::min<int>(origin.X + window.X, info.dwSize.X);  // one past the last column
  const int bottom = std::min<int>(origin.Y + window.Y, info.dwSize.Y);
  for (int y = origin.Y; y < bottom; ++y) {
    if (y < origin.Y + kScreenRows) {
      FillBlank(origin.X + kScreenColumns, y, right - (origin.X + kScreenColumns));  // right of the screen
    } else {
      FillBlank(origin.X, y, right - origin.X);  // below it
    }
  }
}

void ConsoleDisplay::ClearRow25() {
  const COORD buffer = session_.Size();
  const COORD origin = session_.origin();
  const int y = origin.Y + kScreenRows - 1;
  if (y >= buffer.Y) return;  // a buffer smaller than the screen
  FillBlank(origin.X, y, std::min<int>(kScreenColumns, buffer.X - origin.X));
}

void ConsoleDisplay::FillBlank(int x, int y, int count) {
  if (count <= 0) return;
  const CHAR_INFO blank = ConsoleCell(Cell{}, true);
  const COORD at = {static_cast<SHORT>(x), static_cast<SHORT>(y)};
  DWORD done = 0;
  ::FillConsoleOutputCharacterW(session_.output(), blank.Char.UnicodeChar, static_cast<DWORD>(count), at,
                                &done);
  ::FillConsoleOutputAttribute(session_.output(), blank.Attributes, static_cast<DWORD>(count), at, &done);
}

void ConsoleDisplay::PlaceCursor(const CursorState& cursor, bool atEnd) {
  const COORD buffer = session_.Size();
  const COORD origin = session_.origin();
  int row = cursor.row;
  int column = cursor.column;
  if (column > kScreenColumns) {
    // Past the end of its row. At the end the next output belongs on the
    // next row; while a line is typed the cursor stays on its last cell.
    if (atEnd && row < kScreenRows) {
      ++row;
      column = 1;
    } else {
      column = kScreenColumns;
    }
  }
  const int x = std::clamp(origin.X + column - 1, 0, std::max(0, buffer.X - 1));
  const int y = std::clamp(origin.Y + row - 1, 0, std::max(0, buffer.Y - 1));
  if (!atEnd) {
    CONSOLE_CURSOR_INFO info{cursor.insert ? kInsertCursor : kOverwriteCursor, cursor.visible ? TRUE : FALSE};
    ::SetConsoleCursorInfo(session_.output(), &info);
  }
  ::SetConsoleCursorPosition(session_.output(), {static_cast<SHORT>(x), static_cast<SHORT>(y)});
}

std::int64_t ConsoleDisplay::MicrosToNextBlink() const {
  return blink_.MicrosToNextChange(clock_.NowMicros());
}

void ConsoleDisplay::UpdateBlink() {
  if (!shown_ || released_ || !blinks_) return;
  if (blink_.Shown(clock_.NowMicros()) == blinkShown_) return;
  Show();
}

void ConsoleDisplay::Refresh() {
  if (!shown_ || released_) return;
  renderer_.Invalidate();
  repaint_ = true;
  Show();
}

void ConsoleDisplay::Beep() {
  if (released_) return;
  DWORD written = 0;
  ::WriteConsoleW(session_.output(), L"\a", 1, &written, nullptr);
}

void ConsoleDisplay::StartTone(int frequency, std::int64_t micros) {
  if (!released_) tones_.Start(frequency, micros);
}

void ConsoleDisplay::Release(bool endLine) {
  if (released_) return;
  released_ = true;
  session_.RestoreCursorAndColors();
  if (!shown_) return;  // the cursor stays where the shell left it
  PlaceCursor(cursor_, true);
  if (endLine) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(session_.output(), &info) &&
        info.dwCursorPosition.X != session_.origin().X) {
      DWORD written = 0;
      ::WriteConsoleW(session_.output(), L"\r\n", 2, &written, nullptr);
    }
  }
}

void ConsoleDisplay::Finish() { Release(::WaitForSingleObject(session_.hangUpEvent(), 0) == WAIT_OBJECT_0); }
