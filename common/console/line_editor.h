#ifndef KAVRO_COMMON_CONSOLE_LINE_EDITOR_H_
#define KAVRO_COMMON_CONSOLE_LINE_EDITOR_H_

#include <cstddef>
#include <string>

#include "common/console/keys.h"

// The line being typed: its text, the editing position and insert mode, and
// what each key does to them. Showing the line is the console's business.
class LineEditor {
 public:
  static constexpr std::size_t kMaxLength = 255;

  enum class Outcome {
    kEdited,    // the key was taken (or ignored); go on typing
    kRefused,   // the key was refused; the console beeps
    kFinished,  // Enter
    kBreak,     // Ctrl+C or Ctrl+Break
    kEnded,     // the input or the terminal went away
  };

  Outcome Apply(const KeyEvent& key);

  const std::string& line() const { return line_; }
  std::size_t position() const { return position_; }
  bool insert() const { return insert_; }

 private:
  // Types one character at the position; false when the line is full.
  bool Put(char c);
  // Backspace, Delete, Ctrl+End and Esc.
  void Erase(Key key);
  // The arrows, Home, End, Ctrl+Left and Ctrl+Right.
  Outcome Move(Key key);

  std::string line_;
  std::size_t position_ = 0;
  bool insert_ = false;
};

#endif  // KAVRO_COMMON_CONSOLE_LINE_EDITOR_H_
