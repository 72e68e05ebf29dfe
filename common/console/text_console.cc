#include "common/console/text_console.h"

#include <algorithm>
#include <cstdlib>

#include "common/console/line_editor.h"
#include "common/console/number_format.h"
#include "common/console/program_exit.h"

TextConsole::TextConsole(Display& display, KeySource& keys, Clock& clock)
    : display_(display), keys_(keys), clock_(clock) {}

void TextConsole::ClearScreen() {
  screen_.ClearTextArea();
  display_.Notice(Display::Moment::kCleared, screen_, cursor_);
  cursor_.row = 1;
  cursor_.column = 1;
}

void TextConsole::MoveCursor(int row, std::optional<int> column) {
  cursor_.row = row;
  if (column) cursor_.column = *column;
}

void TextConsole::ScrollTextArea() {
  display_.Notice(Display::Moment::kScrolling, screen_, cursor_);
  screen_.ScrollTextArea();
}

void TextConsole::LineEnd() {
  if (cursor_.row >= kTextRows) {
    ScrollTextArea();
    cursor_.row = kTextRows;
  } else {
    ++cursor_.row;
  }
  cursor_.column = 1;
}

void TextConsole::WriteUnfitted(std::string_view text) {
  // Character by character at the cursor, wrapping at column 81: a row's
  // worth at a time.
  while (!text.empty()) {
    if (cursor_.column > kScreenColumns) LineEnd();
    const std::size_t room = static_cast<std::size_t>(kScreenColumns - cursor_.column + 1);
    const std::size_t count = std::min(room, text.size());
    Cell* cells = &screen_.At(cursor_.row, cursor_.column);
    for (std::size_t i = 0; i < count; ++i) cells[i] = Cell{static_cast<std::uint8_t>(text[i]), pen_};
    cursor_.column += static_cast<int>(count);
    text.remove_prefix(count);
  }
}

void TextConsole::WriteText(std::string_view text) {
  // The fit rule: text that would run past column 80 starts a new row,
  // unless the cursor already stands at the start of one.
  const auto length = static_cast<long>(text.size());
  if (cursor_.column != 1 && cursor_.column + length - 1 > kScreenColumns) LineEnd();
  WriteUnfitted(text);
}

void TextConsole::WriteLine(std::string_view text) {
  WriteText(text);
  LineEnd();
}

void TextConsole::WriteNumberLine(float value) { WriteLine(FormatNumber(value) + " "); }

void TextConsole::Present() {
  SettleTone(false);
  display_.Present(screen_, cursor_);
}

void TextConsole::WriteLogLine(std::string_view text, std::string_view asIs) {
  if (!display_.WriteLogLine(text, asIs)) {
    linesBelowTheScreen_.push_back({std::string(text), std::string(asIs)});
  }
}

void TextConsole::Delay(std::int64_t micros) {
  SettleTone(false);
  display_.Notice(Display::Moment::kDelaying, screen_, cursor_);
  const std::optional<KeyEvent> end = keys_.Delay(micros);
  if (!end) return;
  if (end->key == Key::kBreak) {
    WriteUnfitted("*Break*");
    LineEnd();
    Present();
  }
  throw ProgramExit{};
}

CursorState TextConsole::EchoPosition(std::size_t offset, std::size_t length) {
  CursorState place = cursor_;
  if (length == 0) {
    place.row = echoRow_;
    place.column = echoColumn_;
    return place;
  }
  if (offset == length) {
    place = EchoPosition(offset - 1, length);
    ++place.column;
    return place;
  }
  const std::size_t linear = static_cast<std::size_t>(echoColumn_ - 1) + offset;
  int row = echoRow_ + static_cast<int>(linear / kScreenColumns);
  while (row > kTextRows && row > echoRow_) {
    ScrollTextArea();
    --echoRow_;
    --row;
  }
  place.row = row;
  place.column = static_cast<int>(linear % kScreenColumns) + 1;
  return place;
}

void TextConsole::DrawEcho(const std::string& line) {
  for (std::size_t i = 0; i < line.size() || i < echoDrawn_; ++i) {
    const CursorState place = EchoPosition(i, i + 1);
    const std::uint8_t ch = i < line.size() ? static_cast<std::uint8_t>(line[i]) : ' ';
    screen_.At(place.row, place.column) = Cell{ch, pen_};
  }
  echoDrawn_ = line.size();
}

void TextConsole::SettleTone(bool wait) {
  if (!toneSounding_) return;
  if (wait) clock_.SleepUntilMicros(toneEndMicros_);
  if (clock_.NowMicros() < toneEndMicros_) return;
  display_.StopTone();
  toneSounding_ = false;
}

KeyEvent TextConsole::WaitForKey() {
  Present();
  // The display has no timer to end a tone by itself, so a tone still
  // sounding is let run out before the wait for a key.
  SettleTone(true);
  return keys_.NextKey();
}

std::string TextConsole::ReadLine(std::string_view prompt) {
  WriteUnfitted(prompt);
  WriteUnfitted("? ");
  echoRow_ = cursor_.row;
  echoColumn_ = cursor_.column;
  echoDrawn_ = 0;

  LineEditor editor;
  cursor_.visible = true;
  for (;;) {
    const CursorState place = EchoPosition(editor.position(), editor.line().size());
    cursor_.row = place.row;
    cursor_.column = place.column;
    cursor_.insert = editor.insert();
    const KeyEvent key = WaitForKey();
    const LineEditor::Outcome outcome = editor.Apply(key);
    switch (outcome) {
      case LineEditor::Outcome::kEdited:
        break;
      case LineEditor::Outcome::kRefused:
        display_.Beep();
        if (scripted_) {
          // A script has no ear for the beep: the line would be stored
          // without what was refused. The line stands as typed so far, no
          // longer being typed.
          DrawEcho(editor.line());
          cursor_.visible = false;
          cursor_.insert = false;
          RefusedKey(key);
        }
        break;
      case LineEditor::Outcome::kFinished:
      case LineEditor::Outcome::kBreak: {
        const std::string& line = editor.line();
        DrawEcho(line);
        const CursorState end = EchoPosition(line.size(), line.size());
        cursor_.row = end.row;
        cursor_.column = end.column;
        cursor_.visible = false;
        cursor_.insert = false;
        if (outcome == LineEditor::Outcome::kBreak) {
          WriteUnfitted("*Break*");
          LineEnd();
          Present();
          throw ProgramExit{};
        }
        ++answersTaken_;
        display_.Notice(Display::Moment::kAnswerTaken, screen_, cursor_);
        LineEnd();
        return line;
      }
      case LineEditor::Outcome::kEnded:
        cursor_.visible = false;
        cursor_.insert = false;
        throw ProgramExit{};
    }
    DrawEcho(editor.line());
  }
}

void TextConsole::RedoFromStart() {
  LineEnd();
  WriteText("Redo from start");
  LineEnd();
}

void TextConsole::RefuseAnswer(std::string_view answer, std::string_view reason) {
  if (!scripted_) return;
  throw RefusedAnswer{answersTaken_, std::string(answer), std::string(reason)};
}

void TextConsole::RefusedKey(const KeyEvent& key) {
  // The line is not taken: it is the one after those taken so far.
  const int line = answersTaken_ + 1;
  if (key.key == Key::kWideText) {
    throw RefusedAnswer{line, "UTF-" + std::to_string(key.ch) + " text", "save the answers as UTF-8"};
  }
  const bool control = key.key == Key::kCharacter && (key.ch < 0x20 || key.ch == 0x7F);
  throw RefusedAnswer{
      line, "Key refused",
      key.key == Key::kRefused ? "an answer holds only characters of code page 437"
      : control                ? "an answer cannot hold control characters"
                : "an answer holds at most " + std::to_string(LineEditor::kMaxLength) + " characters"};
}

std::int64_t TextConsole::ToneMicros(float duration) {
  // Periods of 2048 cycles of the 1,193,182 Hz PC timer: 22 of them make
  // a tick, and half as many again are added.
  constexpr std::int64_t kLimit = 65535;
  const double ticks = static_cast<double>(duration);
  std::int64_t m = 0;
  if (ticks > 0 && ticks * 22 >= kLimit) {
    m = kLimit;
  } else if (ticks > 0) {
    // Rounded half up by hand: the exact fraction decides, and the poster
    // needs no maths library for it.
    m = static_cast<std::int64_t>(ticks * 22);
    if (ticks * 22 - static_cast<double>(m) >= 0.5) ++m;
  }
  const std::int64_t k = std::min(m + m / 2, kLimit);
  constexpr std::int64_t kTimerHz = 1'193'182;
  return (k * 2048 * 1'000'000 + kTimerHz / 2) / kTimerHz;
}

void TextConsole::PlayTone(int frequency, float duration) {
  // The screen is brought up to date first, so that what was drawn shows
  // while the tones play.
  Present();
  if (!display_.PlaysTones()) return;
  if (!(duration > 0)) {
    if (toneSounding_) display_.StopTone();
    toneSounding_ = false;
    return;
  }
  const std::int64_t length = ToneMicros(duration);
  if (toneSounding_) clock_.SleepUntilMicros(toneEndMicros_);
  if (length == 0) {
    if (toneSounding_) display_.StopTone();
    toneSounding_ = false;
    return;
  }
  // A tone that starts replaces the one that just ended.
  display_.StartTone(frequency, length);
  toneSounding_ = true;
  toneEndMicros_ = clock_.NowMicros() + length;
}
