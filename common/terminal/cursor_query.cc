#include "common/terminal/cursor_query.h"

#include <string_view>

namespace {

// A colour as a terminal names it (rgb:aaaa/bbbb/cccc, #abc, a name): only
// such characters, so that giving it back sends nothing else.
bool ColourName(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ':' ||
                    c == '/' || c == '#' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// DECRPSS: 1 $ r for a valid request in xterm and its kin (0 in DEC's own
// terminals), then the setting; 0 $ r alone where it is refused (the style
// stays unknown). The DECSCUSR parameter, where that is what it tells.
bool CursorStyle(std::string_view text, std::optional<int>& style) {
  if (text.size() < 3 || (text[0] != '0' && text[0] != '1') || text.substr(1, 2) != "$r") return false;
  std::string_view setting = text.substr(3);
  if (setting.empty()) return true;
  if (!setting.ends_with(" q")) return false;
  setting.remove_suffix(2);
  if (setting.empty() || setting.size() > 2) return false;
  int value = 0;
  for (char c : setting) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  style = value;
  return true;
}

}  // namespace

bool CursorQuery::Wanted(bool showsCursor, bool keyboard, const TerminalTraits& traits) {
  return showsCursor && keyboard && !traits.linuxConsole;
}

std::string CursorQuery::Questions() { return "\x1bP$q q\x1b\\\x1b]12;?\a\x1b[c"; }

void CursorQuery::Begin() {
  answered_ = {};
  open_ = true;
}

void CursorQuery::Take(const TerminalAnswer& answer) {
  if (!open_) return;
  switch (answer.kind) {
    case TerminalAnswer::Kind::kString: {
      const std::string_view text = answer.text;
      if (text.starts_with('P')) {
        CursorStyle(text.substr(1), answered_.style);
      } else if (text.starts_with("]12;") && ColourName(text.substr(4))) {
        answered_.colour = std::string(text.substr(4));
      }
      break;
    }
    case TerminalAnswer::Kind::kAttributes:
      open_ = false;
      break;
    case TerminalAnswer::Kind::kNone:
      break;
  }
}

FoundCursor CursorQuery::End() {
  open_ = false;
  return answered_;
}
