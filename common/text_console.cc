#include "common/text_console.h"

#include <cstdlib>

#include "common/number_format.h"
#include "common/program_exit.h"

TextConsole::TextConsole(Display& display, KeySource& keys, Clock& clock)
    : display_(display), keys_(keys), clock_(clock) {}

void TextConsole::ClearScreen() {
  screen_.ClearTextArea();
  cursor_.row = 1;
  cursor_.column = 1;
}

void TextConsole::SetColor(TextColor color) { color_ = color; }

void TextConsole::MoveCursor(int row, std::optional<int> column) {
  cursor_.row = row;
  if (column) cursor_.column = *column;
}

void TextConsole::LineEnd() {
  if (cursor_.row >= kTextRows) {
    screen_.ScrollTextArea();
    cursor_.row = kTextRows;
  } else {
    ++cursor_.row;
  }
  cursor_.column = 1;
  display_.LineEnded();
}

void TextConsole::PutChar(std::uint8_t ch) {
  if (cursor_.column > kScreenColumns) LineEnd();
  screen_.At(cursor_.row, cursor_.column) = Cell{ch, color_};
  ++cursor_.column;
  display_.TextWritten(ch);
}

void TextConsole::WriteUnfitted(std::string_view text) {
  for (char c : text) PutChar(static_cast<std::uint8_t>(c));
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

void TextConsole::WriteNumberLine(float value) {
  WriteLine(FormatNumber(value) + " ");
}

void TextConsole::Present() { display_.Present(screen_, cursor_); }

// Provisional input and tones, until the line editor and field parsers land.
std::string TextConsole::ReadLine() {
  std::string line;
  Present();
  for (;;) {
    KeyEvent k = keys_.NextKey();
    if (k.key == Key::kEnter) break;
    if (k.key == Key::kCharacter) {
      line.push_back(static_cast<char>(k.ch));
      PutChar(k.ch);
    }
    if (k.key == Key::kEndOfInput || k.key == Key::kHangUp || k.key == Key::kBreak) throw ProgramExit{};
  }
  LineEnd();
  return line;
}

std::string TextConsole::ReadText(std::string_view prompt) {
  WriteUnfitted(prompt);
  WriteUnfitted("? ");
  std::string line = ReadLine();
  line.erase(0, line.find_first_not_of(" \t"));
  line.erase(line.find_last_not_of(" \t") + 1);
  return line;
}

float ReadNumberProvisional(const std::string& s) { return std::strtof(s.c_str(), nullptr); }

float TextConsole::ReadNumber(std::string_view prompt) {
  return ReadNumberProvisional(ReadText(prompt));
}

void TextConsole::PlayTone(int, float) {}
