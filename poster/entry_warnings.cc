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
  const std::string on =
      std::string(ColorName(colors.color)) + " on " + std::string(ColorName(colors.background));
  if (BaseColor(colors.color) == colors.background) return on + " cannot be seen";
  if (BaseColor(colors.color) == 8 && colors.background == 0) return on + " can hardly be read";
  return std::nullopt;
}

// Each stretch of text shown that cannot be read, as a warning at its
// first character: a stretch ends at text that can be read, or where the
// colours change to others that cannot either; blanks only show their
// background and neither begin nor end one. On the separator line, whose
// colours are the message's only by what it leaves on, the first is told.
void UnreadableWarnings(char letter, const std::vector<ShownCharacter>& shown, bool onSeparatorLine,
                        std::vector<EntryWarning>& warnings) {
  bool inStretch = false;
  LordColors stretch;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (IsBlank(shown[i].ch)) continue;
    std::optional<std::string> why = Unreadable(shown[i].colors);
    if (!why) {
      inStretch = false;
    } else if (!inStretch || stretch != shown[i].colors) {
      if (onSeparatorLine) *why += ", in the colours the message leaves on";
      if (onSeparatorLine) {
        warnings.push_back({letter, static_cast<int>(i) + 1, true, *why});
        return;
      }
      InOrder(warnings, {letter, static_cast<int>(i) + 1, false, *why});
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
      warnings.push_back(
          {letter, column, false, typed + " clears the screen of every player who reads the news"});
    } else if (piece.kind == LordPiece::Kind::kUnknownCode) {
      warnings.push_back(
          {letter, column, false, typed + " is no code of the game's: players may see it as typed"});
    } else if (piece.kind == LordPiece::Kind::kLoneBacktick) {
      warnings.push_back({letter, column, false,
                          "the message ends in a lone backtick, which the game takes with the line end "
                          "for a code"});
    }
    if (piece.kind != LordPiece::Kind::kCode) column += static_cast<int>(piece.bytes.size());
  }
}

}  // namespace

std::vector<EntryWarning> EntryWarnings(char letter, std::string_view message) {
  std::vector<EntryWarning> warnings;
  if (message.empty()) {
    warnings.push_back(
        {letter, 0, false, "the message is empty: a post of it puts a line of two spaces into the news"});
  }
  const std::string line = "  " + std::string(message);
  CodeWarnings(letter, line, warnings);
  LordColors colors;
  const std::vector<ShownCharacter> shown = ShowLordLine(line, colors);
  if (shown.size() > kGameColumns) {
    InOrder(warnings, {letter, kGameColumns + 1, false,
                       "the news line is " + std::to_string(shown.size()) +
                           " columns wide once the codes are taken out, and the game's screen has 80: "
                           "it wraps here"});
  }
  UnreadableWarnings(letter, shown, false, warnings);
  // The separator line begins in the colours the message leaves.
  UnreadableWarnings(letter, ShowLordLine(kSeparatorLine, colors), true, warnings);
  return warnings;
}

std::string WarningLine(const EntryWarning& warning) {
  std::string line = "message ";
  line += warning.letter;
  if (warning.onSeparatorLine) line += ", separator line";
  if (warning.column > 0) line += ", column " + std::to_string(warning.column);
  return line + ": warning: " + warning.text;
}
