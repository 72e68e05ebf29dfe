#include "poster/entry_warnings.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "poster/lord_codes.h"
#include "poster/news_log.h"

namespace {

// The game's news screen: the PC's 80 columns.
constexpr int kGameColumns = 80;

bool IsBlank(std::uint8_t ch) { return ch == ' ' || ch == 0x00 || ch == 0xFF; }

// Adds the warning behind those of the line that stand at its column or
// before it.
void InOrder(std::vector<EntryWarning>& warnings, EntryWarning warning) {
  auto at = warnings.end();
  while (at != warnings.begin() && (at - 1)->column > warning.column) --at;
  warnings.insert(at, std::move(warning));
}

// Why text in these colours cannot be read on the game's screen, if it
// cannot: the colour of its own background, or dark grey on black.
std::optional<std::string> Unreadable(const LordColors& colors) {
  if (BaseColor(colors.color) == colors.background) return "text the colour of its background";
  if (BaseColor(colors.color) == 8 && colors.background == 0) return "dark grey on black is hard to read";
  return std::nullopt;
}

// Whether any of the shown text cannot be read.
bool AnyUnreadable(const std::vector<ShownCharacter>& shown) {
  for (const ShownCharacter& c : shown) {
    if (!IsBlank(c.ch) && Unreadable(c.colors)) return true;
  }
  return false;
}

// Each stretch of the message line that cannot be read, as a warning at
// its first character: a stretch ends at text that can be read, or where
// the colours change to others that cannot either; blanks only show their
// background and neither begin nor end one.
void UnreadableWarnings(char letter, const std::vector<ShownCharacter>& shown,
                        std::vector<EntryWarning>& warnings) {
  bool inStretch = false;
  LordColors stretch;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (IsBlank(shown[i].ch)) continue;
    const std::optional<std::string> why = Unreadable(shown[i].colors);
    if (!why) {
      inStretch = false;
    } else if (!inStretch || stretch != shown[i].colors) {
      InOrder(warnings, {letter, static_cast<int>(i) + 1, *why});
      inStretch = true;
      stretch = shown[i].colors;
    }
  }
}

// What the codes of the message line do wrong, at their columns.
void CodeWarnings(char letter, std::string_view line, std::vector<EntryWarning>& warnings) {
  int column = 1;
  for (const LordPiece& piece : ReadLordLine(line)) {
    const std::string typed(piece.bytes);
    if (piece.kind == LordPiece::Kind::kCode && piece.code->action == LordCode::Action::kClearScreen) {
      warnings.push_back({letter, column, typed + " clears the player's screen"});
    } else if (piece.kind == LordPiece::Kind::kUnknownCode) {
      warnings.push_back({letter, column, typed + " is no code of the game's"});
    } else if (piece.kind == LordPiece::Kind::kLoneBacktick) {
      warnings.push_back({letter, column, "a lone backtick ends the message"});
    }
    if (piece.kind != LordPiece::Kind::kCode) column += static_cast<int>(piece.bytes.size());
  }
}

}  // namespace

std::vector<EntryWarning> EntryWarnings(char letter, std::string_view message) {
  std::vector<EntryWarning> warnings;
  if (message.empty()) warnings.push_back({letter, 0, "the message is empty"});
  const std::string line = "  " + std::string(message);
  CodeWarnings(letter, line, warnings);
  LordColors colors;
  const std::vector<ShownCharacter> shown = ShowLordLine(line, colors);
  if (shown.size() > kGameColumns) {
    InOrder(warnings,
            {letter, kGameColumns + 1, std::to_string(shown.size()) + " columns wide, the game wraps at 80"});
  }
  UnreadableWarnings(letter, shown, warnings);
  // The separator line begins in the colours the message leaves.
  // A copy made at the build: the line itself is not needed at run time.
  constexpr std::string_view separator = kSeparatorLine;
  if (AnyUnreadable(ShowLordLine(separator, colors))) {
    warnings.push_back({letter, 0, "it leaves the separator line unreadable"});
  }
  return warnings;
}

std::string WarningLine(const EntryWarning& warning) {
  std::string line = "message ";
  line += warning.letter;
  if (warning.column > 0) line += ", column " + std::to_string(warning.column);
  return line + ": warning: " + warning.text;
}
