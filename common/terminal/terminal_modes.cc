#include "common/terminal/terminal_modes.h"

#include <algorithm>
#include <string_view>

namespace {

// The Linux console takes a bell length below 2 s only (a longer one
// silences the bell).
constexpr std::int64_t kLongestBellMillis = 1999;

// xterm's private modes that make Meta (1036) and Alt (1039) send ESC
// before the key; XTSAVE and XTRESTORE keep the terminal's own setting.
constexpr std::string_view kEscapeOnMetaModes = "1036;1039";
// The cursor in the PC's light grey (OSC 12). The terminal's own is given
// back as it named it: OSC 112 (the default again) is ignored by some
// (rxvt), and what the user set is not the default anyway.
constexpr std::string_view kCursorColor = "\x1b]12;rgb:aa/aa/aa\a";

std::string CursorColour(std::string_view name) { return "\x1b]12;" + std::string(name) + "\a"; }

}  // namespace

std::string TerminalModes::Start() {
  started_ = true;
  visibilityKnown_ = true;
  cursorVisible_ = false;
  std::string out;
  colourToGiveBack_.clear();
  if (!linuxConsole_ && !found_.colour.empty()) {
    out += kCursorColor;  // followed by the ESC of the next sequence
    colourToGiveBack_ = found_.colour;
  }
  out += "\x1b[?1l\x1b>\x1b[?25l";
  if (!linuxConsole_) {
    out.append("\x1b[?").append(kEscapeOnMetaModes).append("s\x1b[?").append(kEscapeOnMetaModes).append("h");
  }
  return out;
}

void TerminalModes::Forget() {
  visibilityKnown_ = false;
  shapeKnown_ = false;
}

void TerminalModes::Visibility(bool visible, std::string& out) {
  if (!visibilityKnown_ || cursorVisible_ != visible) out += visible ? "\x1b[?25h" : "\x1b[?25l";
  visibilityKnown_ = true;
  cursorVisible_ = visible;
}

void TerminalModes::Shape(bool insert, std::string& out) {
  // Only where the terminal's own shape can be given back: the Linux
  // console's is its default, another's is known when it told it.
  const bool shapeOwned = linuxConsole_ || found_.style.has_value();
  if (!shapeOwned || (shapeKnown_ && shapeInsert_ == insert)) return;
  // A block in insert mode, an underline in overwrite mode, blinking as on
  // the PC. The Linux console has its own sequence and a half block.
  if (linuxConsole_) {
    out += insert ? "\x1b[?4c" : "\x1b[?2c";
  } else {
    out += insert ? "\x1b[1 q" : "\x1b[3 q";
    styleToGiveBack_ = found_.style;
  }
  shapeKnown_ = true;
  shapeInsert_ = insert;
  shapeChanged_ = true;
}

std::string TerminalModes::Bell() {
  std::string out;
  if (linuxConsole_ && bellChanged_) out = "\x1b[10]\x1b[11]";  // the console's own bell again
  bellChanged_ = false;
  return out + "\a";
}

std::string TerminalModes::Tone(int frequency, std::int64_t micros) {
  if (!linuxConsole_) {
    if (toneRun_) return "";
    toneRun_ = true;
    return "\a";
  }
  bellChanged_ = true;
  const std::int64_t millis = std::clamp<std::int64_t>((micros + 500) / 1000, 1, kLongestBellMillis);
  return "\x1b[10;" + std::to_string(frequency) + "]\x1b[11;" + std::to_string(millis) + "]\a";
}

void TerminalModes::AppendGiveBack(std::string& out) const {
  // Only what Start set is put back: the terminal's own Alt key mode and
  // cursor colour are left as the user has them otherwise. The colour
  // first, so that sequences led by ESC follow it.
  if (started_ && !colourToGiveBack_.empty()) out += CursorColour(colourToGiveBack_);
  out += "\x1b[0m";
  if (shapeChanged_) {
    if (linuxConsole_) {
      out += "\x1b[?0c";
    } else if (styleToGiveBack_) {
      out += "\x1b[" + std::to_string(*styleToGiveBack_) + " q";
    }
  }
  out += "\x1b[?25h";
  if (linuxConsole_ && bellChanged_) out += "\x1b[10]\x1b[11]";
  if (!linuxConsole_ && started_) out.append("\x1b[?").append(kEscapeOnMetaModes).append("r");
}

void TerminalModes::GivenBack() {
  started_ = false;
  visibilityKnown_ = false;
  shapeKnown_ = false;
  shapeChanged_ = false;
  bellChanged_ = false;
}
