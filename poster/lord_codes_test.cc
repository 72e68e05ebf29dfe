#include "poster/lord_codes.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "poster/news_log.h"

namespace {

using Kind = LordPiece::Kind;
using Action = LordCode::Action;

// The game's documentation of its codes (LORD's LADY.DOC, "Screen
// Commands"), code and name, as it lists them: the foreground codes, then
// the backgrounds.
const std::vector<std::pair<std::string, std::string>> kDocumentedForegrounds = {
    {"`1", "dark blue"},    {"`2", "dark green"},  {"`3", "dark cyan"},  {"`4", "dark red"},
    {"`5", "dark violet"},  {"`6", "brownish"},    {"`7", "grey"},       {"`8", "dark grey"},
    {"`9", "light blue"},   {"`0", "light green"}, {"`!", "light cyan"}, {"`@", "light red"},
    {"`#", "light violet"}, {"`$", "yellow"},      {"`%", "white"},      {"`^", "black"},
};
const std::vector<std::pair<std::string, std::string>> kDocumentedBackgrounds = {
    {"`r0", "black"},    {"`r1", "dark blue"},   {"`r2", "dark green"}, {"`r3", "dark cyan"},
    {"`r4", "dark red"}, {"`r5", "dark violet"}, {"`r6", "brownish"},   {"`r7", "grey"},
};

// The PC palette by the names the documentation uses for it.
const std::map<std::string, int> kPcColorOfName = {
    {"black", 0},      {"dark blue", 1},     {"dark green", 2},   {"dark cyan", 3},
    {"dark red", 4},   {"dark violet", 5},   {"brownish", 6},     {"grey", 7},
    {"dark grey", 8},  {"light blue", 9},    {"light green", 10}, {"light cyan", 11},
    {"light red", 12}, {"light violet", 13}, {"yellow", 14},      {"white", 15},
};

const LordCode* Find(const std::string& code) {
  for (const LordCode& c : LordCodes()) {
    if (c.code() == code) return &c;
  }
  return nullptr;
}

TEST(LordCodes, AreTheDocumentedOnesEachOnceWithTheirPcColours) {
  std::size_t colours = 0;
  for (const auto& [code, name] : kDocumentedForegrounds) {
    const LordCode* found = Find(code);
    ASSERT_NE(found, nullptr) << code;
    EXPECT_EQ(found->action, Action::kForeground) << code;
    EXPECT_EQ(found->meaning(), name) << code;
    EXPECT_EQ(found->color, kPcColorOfName.at(name)) << code;
    EXPECT_EQ(ColorName(found->color), name) << code;
    ++colours;
  }
  for (const auto& [code, name] : kDocumentedBackgrounds) {
    const LordCode* found = Find(code);
    ASSERT_NE(found, nullptr) << code;
    EXPECT_EQ(found->action, Action::kBackground) << code;
    EXPECT_EQ(found->meaning(), name) << code;
    EXPECT_EQ(found->color, kPcColorOfName.at(name)) << code;
    ++colours;
  }
  const LordCode* clear = Find("`c");
  ASSERT_NE(clear, nullptr);
  EXPECT_EQ(clear->action, Action::kClearScreen);
  EXPECT_EQ(LordCodes().size(), colours + 1) << "a code the documentation does not name";
  // Each reads as itself, none cut short by another.
  for (const LordCode& code : LordCodes()) {
    const std::vector<LordPiece> pieces = ReadLordLine(std::string(code.code()) + "x");
    ASSERT_EQ(pieces.size(), 2u) << code.code();
    EXPECT_EQ(pieces[0].code, &code);
  }
}

struct ReadCase {
  std::string line;
  std::vector<std::pair<Kind, std::string>> pieces;
};

TEST(ReadLordLine, SplitsALineIntoTextAndCodes) {
  const std::vector<ReadCase> cases = {
      {"", {}},
      {"plain", {{Kind::kText, "plain"}}},
      {"`4The dragon`% wakes",
       {{Kind::kCode, "`4"}, {Kind::kText, "The dragon"}, {Kind::kCode, "`%"}, {Kind::kText, " wakes"}}},
      {"`r4`^on red`r0",
       {{Kind::kCode, "`r4"}, {Kind::kCode, "`^"}, {Kind::kText, "on red"}, {Kind::kCode, "`r0"}}},
      {"a`cb", {{Kind::kText, "a"}, {Kind::kCode, "`c"}, {Kind::kText, "b"}}},
      {"end`", {{Kind::kText, "end"}, {Kind::kLoneBacktick, "`"}}},
      {"`", {{Kind::kLoneBacktick, "`"}}},
      {"`k`C`b", {{Kind::kUnknownCode, "`k"}, {Kind::kUnknownCode, "`C"}, {Kind::kUnknownCode, "`b"}}},
      {"`r8`r", {{Kind::kUnknownCode, "`r"}, {Kind::kText, "8"}, {Kind::kUnknownCode, "`r"}}},
      {"```", {{Kind::kUnknownCode, "``"}, {Kind::kLoneBacktick, "`"}}},
      {"`.x", {{Kind::kUnknownCode, "`."}, {Kind::kText, "x"}}},
  };
  for (const ReadCase& c : cases) {
    std::vector<std::pair<Kind, std::string>> got;
    std::size_t offset = 0;
    for (const LordPiece& piece : ReadLordLine(c.line)) {
      got.emplace_back(piece.kind, std::string(piece.bytes));
      EXPECT_EQ(piece.offset, offset) << c.line;
      offset += piece.bytes.size();
    }
    EXPECT_EQ(got, c.pieces) << c.line;
  }
}

std::string Chars(const std::vector<ShownCharacter>& shown) {
  std::string text;
  for (const ShownCharacter& c : shown) text += static_cast<char>(c.ch);
  return text;
}

TEST(ShowLordLine, CodesTakeNoRoomAndColourWhatFollowsUnknownOnesShowAsTyped) {
  LordColors colors;
  const std::vector<ShownCharacter> shown = ShowLordLine("a`4b`r1c`k`cd`", colors);
  EXPECT_EQ(Chars(shown), "abc`kd`");
  const std::vector<LordColors> want = {{7, 0}, {4, 0}, {4, 1}, {4, 1}, {4, 1}, {4, 1}, {4, 1}};
  ASSERT_EQ(shown.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(shown[i].colors, want[i]) << "character " << i;
  EXPECT_EQ(colors, (LordColors{4, 1}));  // where the next line begins
  ShowLordLine("`r0`%", colors);
  EXPECT_EQ(colors, (LordColors{15, 0}));
}

// The separator's codes are the game's colours but its first, "`.", which
// the documentation does not name: that one shows as it stands.
TEST(ShowLordLine, TheSeparatorLine) {
  LordColors colors;
  const std::vector<ShownCharacter> shown = ShowLordLine(kSeparatorLine, colors);
  EXPECT_EQ(Chars(shown), "`." + std::string(29, ' ') + "- -=-=\xE9=-=- -");
  const TextColor want[] = {2, 2, 1, 9, 3, 11, 15, 11, 3, 9, 1, 1, 2};
  for (std::size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(shown[31 + i].colors, (LordColors{want[i], 0})) << "column " << 32 + i;
  }
  for (std::size_t i = 0; i < 31; ++i) EXPECT_EQ(shown[i].colors, LordColors{}) << "column " << i + 1;
  EXPECT_EQ(colors, (LordColors{2, 0}));
}

}  // namespace
