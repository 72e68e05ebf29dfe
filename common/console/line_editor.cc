#include "common/console/line_editor.h"

namespace {

// Letters and digits form words for Ctrl+Left and Ctrl+Right.
bool IsWordChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

bool LineEditor::Put(char c) {
  if (!insert_ && position_ < line_.size()) {
    line_[position_++] = c;
    return true;
  }
  if (line_.size() >= kMaxLength) return false;
  line_.insert(position_++, 1, c);
  return true;
}

LineEditor::Outcome LineEditor::Apply(const KeyEvent& key) {
  switch (key.key) {
    case Key::kCharacter:
      // Control bytes would reach the data files and the news file as they
      // are, so they are not taken into a line.
      if (key.ch < 0x20 || key.ch == 0x7F) return Outcome::kRefused;
      return Put(static_cast<char>(key.ch)) ? Outcome::kEdited : Outcome::kRefused;
    case Key::kTab:
      // Spaces as if typed, up to the next multiple of 8; a full line stops
      // them with one refusal.
      do {
        if (!Put(' ')) return Outcome::kRefused;
      } while (position_ % 8 != 0);
      return Outcome::kEdited;
    case Key::kEnter:
      return Outcome::kFinished;
    case Key::kInsert:
      insert_ = !insert_;
      return Outcome::kEdited;
    case Key::kBackspace:
    case Key::kDelete:
    case Key::kCtrlEnd:
    case Key::kEscape:
      Erase(key.key);
      return Outcome::kEdited;
    case Key::kLeft:
    case Key::kRight:
    case Key::kHome:
    case Key::kEnd:
    case Key::kCtrlLeft:
    case Key::kCtrlRight:
      return Move(key.key);
    case Key::kUp:
    case Key::kDown:
    case Key::kRefused:
    case Key::kWideText:
      return Outcome::kRefused;
    case Key::kBreak:
      return Outcome::kBreak;
    case Key::kEndOfInput:
    case Key::kHangUp:
      return Outcome::kEnded;
    case Key::kUnknown:
      break;
  }
  return Outcome::kEdited;
}

void LineEditor::Erase(Key key) {
  switch (key) {
    case Key::kBackspace:
      if (position_ > 0) {
        line_.erase(--position_, 1);
      } else if (!line_.empty()) {
        line_.erase(0, 1);
      }
      return;
    case Key::kDelete:
      if (position_ < line_.size()) line_.erase(position_, 1);
      return;
    case Key::kCtrlEnd:
      insert_ = false;
      line_.erase(position_);
      return;
    default:  // Esc: the whole line
      insert_ = false;
      line_.clear();
      position_ = 0;
      return;
  }
}

// A move ends insert mode.
LineEditor::Outcome LineEditor::Move(Key key) {
  insert_ = false;
  switch (key) {
    case Key::kLeft:
      if (position_ > 0) --position_;
      break;
    case Key::kRight:
      // Past the end of the line it types a space.
      if (position_ >= line_.size()) return Put(' ') ? Outcome::kEdited : Outcome::kRefused;
      ++position_;
      break;
    case Key::kHome:
      position_ = 0;
      break;
    case Key::kEnd:
      position_ = line_.size();
      break;
    case Key::kCtrlLeft:
      while (position_ > 0 && !IsWordChar(line_[position_ - 1])) --position_;
      while (position_ > 0 && IsWordChar(line_[position_ - 1])) --position_;
      break;
    default:  // Ctrl+Right
      while (position_ < line_.size() && IsWordChar(line_[position_])) ++position_;
      while (position_ < line_.size() && !IsWordChar(line_[position_])) ++position_;
      break;
  }
  return Outcome::kEdited;
}
