#include "poster/entry_warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct WarningCase {
  std::string message;
  // Each warning as its line, in order; none: the message is fine.
  std::vector<std::string> lines;
};

std::vector<std::string> Lines(char letter, const std::string& message) {
  std::vector<std::string> lines;
  for (const EntryWarning& w : EntryWarnings(letter, message)) lines.push_back(WarningLine(w));
  return lines;
}

// Each pitfall with a message that shows it and one, as close as can be,
// that does not.
TEST(EntryWarnings, EachPitfallAndItsNearMiss) {
  const std::string wide(79, 'w');  // with the two spaces in front: 81 columns
  const std::vector<WarningCase> cases = {
      {"", {"message C: warning: the message is empty"}},
      {" ", {}},
      {wide, {"message C, column 81: warning: 81 columns wide, the game wraps at 80"}},
      {wide.substr(1), {}},
      {"`4" + wide.substr(1) + "`%", {}},  // codes take no room
      {"`4The dragon`c wakes", {"message C, column 13: warning: `c clears the player's screen"}},
      {"`4The dragon`% wakes", {}},
      {"The `kdragon", {"message C, column 7: warning: `k is no code of the game's"}},
      {"The `r9dragon", {"message C, column 7: warning: `r is no code of the game's"}},
      {"The `r4dragon`r0", {}},
      {"The dragon`", {"message C, column 13: warning: a lone backtick ends the message"}},
      {"The dragon``%", {"message C, column 13: warning: `` is no code of the game's"}},
      {"The `8dragon`2", {"message C, column 7: warning: dark grey on black is hard to read"}},
      {"The `8 `r1dragon`r0`2", {}},  // a blank's colour does not show, the blue background does
      {"`^The dragon`2", {"message C, column 3: warning: text the colour of its background"}},
      {"`^`r7The dragon", {}},
      {"`1`r1The dragon`r0", {"message C, column 3: warning: text the colour of its background"}},
      // The separator line begins in the colours the message leaves on.
      {"`r2The `%dragon", {"message C: warning: it leaves the separator line unreadable"}},
      {"`r2The `%dragon`r0", {}},
      {"The dragon`8", {"message C: warning: it leaves the separator line unreadable"}},
      {"The dragon`8`2", {}},
      // Each stretch once, a new one where the colours change or after
      // readable text.
      {"`8dim dim`^dark`8dim`2ok`8dim`2",
       {"message C, column 3: warning: dark grey on black is hard to read",
        "message C, column 10: warning: text the colour of its background",
        "message C, column 14: warning: dark grey on black is hard to read",
        "message C, column 19: warning: dark grey on black is hard to read"}},
  };
  for (const WarningCase& c : cases) EXPECT_EQ(Lines('C', c.message), c.lines) << "message: " << c.message;
}

// By column, then what the message leaves on; every line short enough for
// an 80-column screen behind "KAVRO: ".
TEST(EntryWarnings, ComeInTheOrderTheyStandOnTheLines) {
  const std::string message = "`^x`c" + std::string(80, 'y') + "`q`";
  const std::vector<EntryWarning> warnings = EntryWarnings('A', message);
  std::vector<int> columns;
  for (const EntryWarning& w : warnings) {
    columns.push_back(w.column);
    EXPECT_LE(("KAVRO: " + WarningLine(w)).size(), 79u) << WarningLine(w);
  }
  // Black x, `c behind it, the wrap, `q, the backtick; then the separator's
  // "`." in the black the message leaves on.
  EXPECT_EQ(columns, (std::vector<int>{3, 4, 81, 84, 86, 0}));
  EXPECT_EQ(warnings.front().letter, 'A');
}

}  // namespace
