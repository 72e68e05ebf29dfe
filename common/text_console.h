#ifndef KAVRO_COMMON_TEXT_CONSOLE_H_
#define KAVRO_COMMON_TEXT_CONSOLE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/console_io.h"
#include "common/screen.h"
#include "common/text_color.h"

// The 80x25 colour text screen, the line editor and the tone generator that
// both programs talk through. Everything is written into the screen model;
// the Display shows it whenever the program waits.
class TextConsole {
 public:
  TextConsole(Display& display, KeySource& keys, Clock& clock);

  void ClearScreen();
  void SetColor(TextColor color);
  // Without a column the cursor keeps its current one.
  void MoveCursor(int row, std::optional<int> column = std::nullopt);
  void WriteText(std::string_view text);
  void WriteLine(std::string_view text = {});
  void WriteNumberLine(float value);

  // One typed field after prompt and "? ", asked again until it parses.
  std::string ReadText(std::string_view prompt);
  float ReadNumber(std::string_view prompt);

  // Waits for a sounding tone to end, starts this one and returns at once.
  void PlayTone(int frequency, float duration);

  // Shows the model now (before a pause, a failure report, the end).
  void Present();

  const Screen& screen() const { return screen_; }
  CursorState cursor() const { return cursor_; }
  TextColor color() const { return color_; }

 private:
  // Writes one character at the cursor, wrapping at column 81.
  void PutChar(std::uint8_t ch);
  void LineEnd();
  // Writes text without the fit check: prompts and typed echo.
  void WriteUnfitted(std::string_view text);

  std::string ReadLine();

  Display& display_;
  KeySource& keys_;
  Clock& clock_;
  Screen screen_;
  CursorState cursor_;
  TextColor color_ = 7;
  std::int64_t toneEndMicros_ = 0;
  bool toneSounding_ = false;
};

#endif  // KAVRO_COMMON_TEXT_CONSOLE_H_
