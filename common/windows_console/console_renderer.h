#ifndef KAVRO_COMMON_WINDOWS_CONSOLE_CONSOLE_RENDERER_H_
#define KAVRO_COMMON_WINDOWS_CONSOLE_CONSOLE_RENDERER_H_

#include <windows.h>

#include <array>
#include <vector>

#include "common/console/screen.h"

// Brings a console's cells up to date with the screen model. It keeps what
// it wrote as a second screen and gives only the cells that differ, as
// runs along a row, for WriteConsoleOutputW. Rows 1 to 24 are the
// model's; row 25 is never written here (the display blanks it once, at
// the first screen), nor anything right of column 80.
class ConsoleRenderer {
 public:
  // A run of cells to write: row and column from 1.
  struct Run {
    int row = 1;
    int column = 1;
    std::vector<CHAR_INFO> cells;
  };

  // The runs that make the console show the model, blinking text shown or
  // hidden; afterwards they count as written.
  std::vector<Run> Render(const Screen& screen, bool blinkShown);

  // What the console shows is unknown (it was resized, or something else
  // wrote there): the next Render gives every cell.
  void Invalidate() { known_ = false; }

  // Whether a cell of the model blinks where it shows a glyph: only then
  // does the display need the blink's times.
  static bool HasBlinkingText(const Screen& screen);

 private:
  std::array<std::array<CHAR_INFO, kScreenColumns>, kTextRows> written_{};
  bool known_ = false;
};

#endif  // KAVRO_COMMON_WINDOWS_CONSOLE_CONSOLE_RENDERER_H_
