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
      {"",
       {"message C: warning: the message is empty: a post of it puts a line of two spaces into the news"}},
      {" ", {}},
      {wide,
       {"message C, column 81: warning: the news line is 81 columns wide once the codes are taken out, and "
        "the game's screen has 80: it wraps here"}},
      {wide.substr(1), {}},
      {"`4" + wide.substr(1) + "`%", {}},  // codes take no room
      {"`4The dragon`c wakes",
       {"message C, column 13: warning: `c clears the screen of every player who reads the news"}},
      {"`4The dragon`% wakes", {}},
      {"The `kdragon",
       {"message C, column 7: warning: `k is no code of the game's: players may see it as typed"}},
      {"The `r9dragon",
       {"message C, column 7: warning: `r is no code of the game's: players may see it as typed"}},
      {"The `r4dragon`r0", {}},
      {"The dragon`",
       {"message C, column 13: warning: the message ends in a lone backtick, which the game takes with the "
        "line "
        "end for a code"}},
      {"The dragon``%",
       {"message C, column 13: warning: `` is no code of the game's: players may see it as typed"}},
      {"The `8dragon`2", {"message C, column 7: warning: dark grey on black can hardly be read"}},
      {"The `8 `r1dragon`r0`2", {}},  // a blank's colour does not show, the blue background does
      {"`^The dragon`2", {"message C, column 3: warning: black on black cannot be seen"}},
      {"`^`r7The dragon", {}},
      {"`1`r1The dragon`r0", {"message C, column 3: warning: dark blue on dark blue cannot be seen"}},
      {"`r2The `%dragon",
       {"message C, separator line, column 32: warning: dark green on dark green cannot be seen, in the "
        "colours "
        "the message leaves on"}},
      {"`r2The `%dragon`r0", {}},
      {"The dragon`8",
       {"message C, separator line, column 1: warning: dark grey on black can hardly be read, in the colours "
        "the message leaves on"}},
      {"The dragon`8`2", {}},
      // Each stretch once, a new one where the colours change or after
      // readable text.
      {"`8dim dim`^dark`8dim`2ok`8dim`2",
       {"message C, column 3: warning: dark grey on black can hardly be read",
        "message C, column 10: warning: black on black cannot be seen",
        "message C, column 14: warning: dark grey on black can hardly be read",
        "message C, column 19: warning: dark grey on black can hardly be read"}},
  };
  for (const WarningCase& c : cases) EXPECT_EQ(Lines('C', c.message), c.lines) << "message: " << c.message;
}

TEST(EntryWarnings, ComeInTheOrderTheyStandOnTheLines) {
  const std::string message = "`^x`c" + std::string(80, 'y') + "`q`";
  const std::vector<EntryWarning> warnings = EntryWarnings('A', message);
  std::vector<int> columns;
  for (const EntryWarning& w : warnings) columns.push_back(w.column);
  // Black x, `c behind it, the wrap, `q, the backtick; then the separator's
  // "`." in the black the message leaves on.
  EXPECT_EQ(columns, (std::vector<int>{3, 4, 81, 84, 86, 1}));
  ASSERT_EQ(warnings.size(), 6u);
  EXPECT_TRUE(warnings.back().onSeparatorLine);
  EXPECT_EQ(warnings.front().letter, 'A');
}

}  // namespace
