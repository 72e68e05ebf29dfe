#ifndef KAVRO_COMMON_WINDOWS_CONSOLE_CONSOLE_DISPLAY_H_
#define KAVRO_COMMON_WINDOWS_CONSOLE_CONSOLE_DISPLAY_H_

#include <cstdint>

#include "common/console/console_io.h"
#include "common/windows_console/blink.h"
#include "common/windows_console/console_renderer.h"
#include "common/windows_console/console_session.h"
#include "common/windows_console/tone_player.h"

// The console's screen in a Windows console: the 80x25 cells in the
// window's top-left corner (the session's origin), written with
// WriteConsoleOutputW where they differ from what was written; row 25
// blank on black at the first screen and never written after; the rest
// of the window, right of and below them, blank on black, as the PC's
// screen has nothing there (at the first screen, at every full repaint
// and whenever the window is found to have changed its size); the cursor
// where the model's stands, an underline in overwrite mode and a
// half-height block in insert mode, hidden when the model's is; blinking
// text shown and hidden by the blink clock; the bell for a refused key;
// tones through the tone player.
class ConsoleDisplay : public Display {
 public:
  // The cursor's sizes, in per cent of the cell.
  static constexpr DWORD kOverwriteCursor = 15;
  static constexpr DWORD kInsertCursor = 50;

  ConsoleDisplay(ConsoleSession& session, Clock& clock, TonePlayer& tones);

  void Present(const Screen& screen, const CursorState& cursor) override;
  void Beep() override;
  void StartTone(int frequency, std::int64_t micros) override;
  void StopTone() override {}

  // Whether what is shown has blinking text, and when it next changes.
  bool Blinks() const { return blinks_; }
  std::int64_t MicrosToNextBlink() const;
  // Shows or hides blinking text as the blink clock says now.
  void UpdateBlink();
  // The last model shown again, every cell (after a resize, or Ctrl+L).
  void Refresh();

  // Before text goes to the console past the display (the failure report):
  // the cursor where the model's stands (on the next row when that is past
  // the end of its row), visible, of the console's own size, the console's
  // own colours. Nothing is shown after this. endLine: the program ends at
  // once, maybe in the middle of a typed line: a cursor not in column 1
  // goes to the start of the next row.
  void Release(bool endLine = false);
  // At the end: as Release, unless that happened already; the typed line
  // is ended when a hang-up ends the program.
  void Finish();

 private:
  void Show();
  // Blanks what the window shows beside and below the screen: always
  // when `always`, else only when the window's size is not the one last
  // cleared.
  void ClearBesideScreen(bool always);
  void ClearRow25();
  // Spaces on black from the buffer's cell (x, y), from 0.
  void FillBlank(int x, int y, int count);
  void PlaceCursor(const CursorState& cursor, bool atEnd);

  ConsoleSession& session_;
  Clock& clock_;
  TonePlayer& tones_;
  ConsoleRenderer renderer_;
  BlinkClock blink_;
  Screen screen_;
  CursorState cursor_;
  bool shown_ = false;  // anything presented yet
  bool blinkShown_ = true;
  bool blinks_ = false;
  bool released_ = false;
  bool repaint_ = true;  // the next Show is a full one
  bool row25Cleared_ = false;
  COORD clearedWindow_{};  // the window's size when beside the screen was last cleared
};

#endif  // KAVRO_COMMON_WINDOWS_CONSOLE_CONSOLE_DISPLAY_H_
