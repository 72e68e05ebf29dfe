#include "poster/lord_codes.h"

#include <algorithm>

namespace {

using Action = LordCode::Action;

// The game's documentation: LORD's manual of its own scripting language,
// LADY.DOC, section "Screen Commands", names the sixteen foreground codes
// (`^, black, "seldom used") and the eight backgrounds, in these words;
// `c is the game's code that clears the player's screen. Any other
// backtick and character is no code of the game's.
constexpr LordCode kCodes[] = {
    {"`1", Action::kForeground, 1, "dark blue"},
    {"`2", Action::kForeground, 2, "dark green"},
    {"`3", Action::kForeground, 3, "dark cyan"},
    {"`4", Action::kForeground, 4, "dark red"},
    {"`5", Action::kForeground, 5, "dark violet"},
    {"`6", Action::kForeground, 6, "brownish"},
    {"`7", Action::kForeground, 7, "grey"},
    {"`8", Action::kForeground, 8, "dark grey"},
    {"`9", Action::kForeground, 9, "light blue"},
    {"`0", Action::kForeground, 10, "light green"},
    {"`!", Action::kForeground, 11, "light cyan"},
    {"`@", Action::kForeground, 12, "light red"},
    {"`#", Action::kForeground, 13, "light violet"},
    {"`$", Action::kForeground, 14, "yellow"},
    {"`%", Action::kForeground, 15, "white"},
    {"`^", Action::kForeground, 0, "black"},
    {"`r0", Action::kBackground, 0, "black"},
    {"`r1", Action::kBackground, 1, "dark blue"},
    {"`r2", Action::kBackground, 2, "dark green"},
    {"`r3", Action::kBackground, 3, "dark cyan"},
    {"`r4", Action::kBackground, 4, "dark red"},
    {"`r5", Action::kBackground, 5, "dark violet"},
    {"`r6", Action::kBackground, 6, "brownish"},
    {"`r7", Action::kBackground, 7, "grey"},
    {"`c", Action::kClearScreen, 0, "clears the screen"},
};

const LordCode* CodeAt(std::string_view rest) {
  for (const LordCode& code : kCodes) {
    if (rest.starts_with(code.code())) return &code;
  }
  return nullptr;
}

}  // namespace

std::span<const LordCode> LordCodes() { return kCodes; }

std::string_view ColorName(TextColor color) {
  for (const LordCode& code : kCodes) {
    if (code.action == Action::kForeground && code.color == BaseColor(color)) return code.meaning();
  }
  return {};
}

std::vector<LordPiece> ReadLordLine(std::string_view line) {
  std::vector<LordPiece> pieces;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t tick = std::min(line.find('`', at), line.size());
    if (tick > at) {
      pieces.push_back({LordPiece::Kind::kText, line.substr(at, tick - at), at});
      at = tick;
      continue;
    }
    if (at + 1 == line.size()) {
      pieces.push_back({LordPiece::Kind::kLoneBacktick, line.substr(at, 1), at});
      break;
    }
    if (const LordCode* code = CodeAt(line.substr(at))) {
      pieces.push_back({LordPiece::Kind::kCode, line.substr(at, code->code().size()), at, code});
      at += code->code().size();
    } else {
      // "`r" without a background's digit is a code of two characters too.
      pieces.push_back({LordPiece::Kind::kUnknownCode, line.substr(at, 2), at});
      at += 2;
    }
  }
  return pieces;
}

std::vector<ShownCharacter> ShowLordLine(std::string_view line, LordColors& colors) {
  std::vector<ShownCharacter> shown;
  for (const LordPiece& piece : ReadLordLine(line)) {
    if (piece.kind != LordPiece::Kind::kCode) {
      for (char c : piece.bytes) shown.push_back({static_cast<std::uint8_t>(c), colors});
    } else if (piece.code->action == Action::kForeground) {
      colors.color = piece.code->color;
    } else if (piece.code->action == Action::kBackground) {
      colors.background = piece.code->color;
    }
  }
  return shown;
}
