#ifndef KAVRO_COMMON_CONSOLE_TEXT_CONSOLE_H_
#define KAVRO_COMMON_CONSOLE_TEXT_CONSOLE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/console/console_io.h"
#include "common/console/screen.h"
#include "common/console/text_color.h"

// The 80x25 colour text screen, the line editor and the tone generator that
// both programs talk through. Everything is written into the screen model;
// the Display shows it whenever the program waits.
class TextConsole {
 public:
  TextConsole(Display& display, KeySource& keys, Clock& clock);

  void ClearScreen();
  // The colour of all following output, typed echo included, on black
  // unless another background is given (the programs' own screens never
  // give one); ClearScreen, a line end and a scroll blank in black all the
  // same. Inline: a program's screens set their colours often.
  void SetColor(TextColor color, BackgroundColor background = 0) { pen_ = WithBackground(color, background); }
  // Without a column the cursor keeps its current one.
  void MoveCursor(int row, std::optional<int> column = std::nullopt);
  void WriteText(std::string_view text);
  void WriteLine(std::string_view text = {});
  void WriteNumberLine(float value);

  // One typed field after prompt and "? ", asked again after "Redo from
  // start" until it parses. Ctrl+C writes "*Break*" and throws ProgramExit,
  // as does the end of the input (without writing anything more). With
  // scripted answers a refused one throws RefusedAnswer after "Redo from
  // start", and so does a refused key (which would only beep): nothing more
  // is read.
  std::string ReadText(std::string_view prompt);
  float ReadNumber(std::string_view prompt);

  // The answers come from a script (standard input is not a terminal):
  // each line of it is one answer, there is nobody to ask again.
  void SetScripted(bool scripted) { scripted_ = scripted; }
  bool scripted() const { return scripted_; }
  // The answer just taken cannot be used (a menu entry that names no
  // command, a text its record cannot hold): with scripted answers this
  // throws RefusedAnswer for its line, what the screen would say and why;
  // a person at the keyboard is answered as the caller goes on to do.
  void RefuseAnswer(std::string_view answer, std::string_view reason);

  // Waits for a sounding tone to end, starts this one and returns at once.
  // The duration is in ticks of the PC clock (about 1/18.2 s); 0 stops a
  // sounding tone at once.
  void PlayTone(int frequency, float duration);
  // How long a tone of the given duration sounds, in microseconds.
  static std::int64_t ToneMicros(float duration);

  // Shows the model now (before a delay, a failure report, the end).
  void Present();

  // A line for a log of the run, beside the screen (Display::WriteLogLine):
  // written behind the screen where the output is lines of text, and
  // otherwise kept for whoever ends the program to write below the screen
  // once it has left it, so that a screen says what the run did too.
  // `asIs` follows the text unchanged (Display::WriteLogLine).
  void WriteLogLine(std::string_view text, std::string_view asIs = {});
  struct LogLine {
    std::string cp437;
    std::string asIs;
  };
  const std::vector<LogLine>& linesBelowTheScreen() const { return linesBelowTheScreen_; }

  // Shows the model, then waits about micros microseconds. Ctrl+C meanwhile
  // writes "*Break*" and throws ProgramExit, as at a prompt; a hang-up or
  // termination signal throws it without writing anything.
  void Delay(std::int64_t micros);

  const Screen& screen() const { return screen_; }
  CursorState cursor() const { return cursor_; }
  TextColor color() const { return Foreground(pen_); }
  BackgroundColor background() const { return Background(pen_); }

 private:
  void LineEnd();
  // Rows 2-24 up by one, the display told first.
  void ScrollTextArea();
  // Writes text without the fit check: prompts and typed echo.
  void WriteUnfitted(std::string_view text);

  // Writes the prompt and "? ", lets the user type one line and ends it.
  std::string ReadLine(std::string_view prompt);
  // Shows the typed line in the model from where its echo starts.
  void DrawEcho(const std::string& line);
  // The screen position of a place in the typed line: the cell of that
  // character, or for the end of the line the place behind it (column 81
  // after a character in column 80). Scrolls when the line needs a row
  // below the text area.
  CursorState EchoPosition(std::size_t offset, std::size_t length);
  // After a refused field: an empty row, then "Redo from start".
  void RedoFromStart();
  // A key of a scripted answer refused (a line too long, a control
  // character, a character code page 437 lacks, input in UTF-16): the end
  // of the run.
  [[noreturn]] void RefusedKey(const KeyEvent& key);
  // Waits for the key after showing the model (and letting a tone end).
  KeyEvent WaitForKey();
  // Stops a tone whose time is up; with wait, first waits for its end.
  void SettleTone(bool wait);

  Display& display_;
  std::vector<LogLine> linesBelowTheScreen_;
  KeySource& keys_;
  Clock& clock_;
  Screen screen_;
  CursorState cursor_;
  // The current colour and background, as the cells written take them.
  CellColor pen_ = 7;
  std::int64_t toneEndMicros_ = 0;
  bool toneSounding_ = false;
  // Where the echo of the typed line starts, and how many cells it covers.
  int echoRow_ = 1;
  int echoColumn_ = 1;
  std::size_t echoDrawn_ = 0;
  bool scripted_ = false;
  // Typed lines taken so far: with scripted answers, the input's lines.
  int answersTaken_ = 0;
};

#endif  // KAVRO_COMMON_CONSOLE_TEXT_CONSOLE_H_
