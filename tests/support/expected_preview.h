#ifndef KAVRO_TESTS_SUPPORT_EXPECTED_PREVIEW_H_
#define KAVRO_TESTS_SUPPORT_EXPECTED_PREVIEW_H_

// KAVRO --preview as a test expects it, for seven messages that use every
// code of the game's table between them (and one that no game knows, a
// lone backtick, an empty message, a line that wraps): the screen from its
// screen file (tests/screens/preview_every_code.screen), its rows as plain
// lines, and the lines that follow it.

#include <cstdint>
#include <string>
#include <vector>

#include "common/console/cp437.h"
#include "common/console/screen.h"
#include "tests/support/screen_files.h"

namespace preview_test {

inline const std::vector<std::string>& EveryCodeMessages() {
  static const std::vector<std::string> messages = {
      "`1a`2b`3c`4d`5e`6f`7g`8h`9i`0j`!k`@l`#m`$n`%o`^p`7",
      "`r0x`r1x`r2x`r3x`r4x`r5x`r6x`r7x`r0 a`cb",
      "`k and `",
      "`r4`%On red",
      "",
      "`2Seth Able sings of the dragon tonight, Violet pours the ale and the forest is quiet, friends",
      "`^`r7Black on grey`r0`2",
  };
  return messages;
}

inline const test_support::ScreenFile& PreviewFile() {
  return test_support::ScreenFile::Named("preview_every_code");
}

// The screen the preview leaves, and its last row.
inline Screen ExpectedPreview() { return PreviewFile().ToScreen(); }
inline int LastPreviewRow() { return PreviewFile().rows().back().number; }

// The screen as lines of text, as plain output writes them: each byte as
// its glyph in UTF-8, without the blanks at the line's end.
inline std::vector<std::string> PreviewLines() {
  const Screen screen = ExpectedPreview();
  std::vector<std::string> lines;
  for (int r = 1; r <= LastPreviewRow(); ++r) {
    std::string row = screen.RowText(r);
    row.erase(row.find_last_not_of(' ') + 1);
    std::string line;
    for (const char byte : row) {
      const char32_t ch = Cp437Glyph(static_cast<std::uint8_t>(byte));
      if (ch < 0x80) {
        line += static_cast<char>(ch);
      } else if (ch < 0x800) {
        line += static_cast<char>(0xC0 | ch >> 6);
        line += static_cast<char>(0x80 | (ch & 0x3F));
      } else {
        line += static_cast<char>(0xE0 | ch >> 12);
        line += static_cast<char>(0x80 | (ch >> 6 & 0x3F));
        line += static_cast<char>(0x80 | (ch & 0x3F));
      }
    }
    lines.push_back(line);
  }
  return lines;
}

// What follows the screen: each message's warnings, then their count.
inline const std::vector<std::string>& PreviewWarnings() {
  static const std::vector<std::string> lines = {
      "KAVRO: message A, column 10: warning: dark grey on black is hard to read",
      "KAVRO: message A, column 18: warning: text the colour of its background",
      "KAVRO: message B, column 10: warning: text the colour of its background",
      "KAVRO: message B, column 13: warning: `c clears the player's screen",
      "KAVRO: message C, column 3: warning: `k is no code of the game's",
      "KAVRO: message C, column 10: warning: a lone backtick ends the message",
      "KAVRO: message E: warning: the message is empty",
      "KAVRO: message F, column 81: warning: 94 columns wide, the game wraps at 80",
      "KAVRO: preview of messages A to G: 8 warnings",
  };
  return lines;
}

}  // namespace preview_test

#endif  // KAVRO_TESTS_SUPPORT_EXPECTED_PREVIEW_H_
