#include "common/terminal/cursor_query.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The answers in `bytes`, as the keys pass them on, taken in one round.
FoundCursor Answered(const std::string& bytes) {
  KeyDecoder decoder(Charset::Utf8());
  std::vector<DecodedKey> decoded;
  decoder.Feed(bytes, decoded);
  CursorQuery query;
  query.Begin();
  for (const DecodedKey& key : decoded) query.Take(key.answer);
  return query.End();
}

// What each answer tells of the cursor: only a style or a colour that can
// be given back as the terminal told it.
TEST(CursorQueryTest, TakesTheStyleAndTheColourTheTerminalTells) {
  struct Case {
    const char* what;
    std::string bytes;
    FoundCursor found;
  };
  const Case cases[] = {
      {"xterm's style, a steady block", "\x1bP1$r2 q\x1b\\", {2, ""}},
      {"DEC's valid mark", "\x1bP0$r4 q\x1b\\", {4, ""}},
      {"a refused question", "\x1bP0$r\x1b\\", {}},
      {"another setting", "\x1bP1$r0m\x1b\\", {}},
      {"a style that is no number", "\x1bP1$rx q\x1b\\", {}},
      {"the colour, ended by BEL", "\x1b]12;rgb:0000/0000/0000\a", {std::nullopt, "rgb:0000/0000/0000"}},
      {"the colour, ended by ST", "\x1b]12;#a0b0c0\x1b\\", {std::nullopt, "#a0b0c0"}},
      {"a colour with a byte it could not give back", "\x1b]12;rgb:0;x\a", {}},
      {"another OSC", "\x1b]11;rgb:ffff/ffff/ffff\a", {}},
      {"an answer too long to be one", "\x1b]12;" + std::string(100, 'a') + "\a", {}},
      {"both, then the device attributes", "\x1bP1$r6 q\x1b\\\x1b]12;red\a\x1b[?1;2c", {6, "red"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Answered(c.bytes), c.found) << c.what;
}

// The device attributes end the round: an answer that comes after it, or
// after the wait gave up, is dropped; the next round starts from nothing.
TEST(CursorQueryTest, TheDeviceAttributesEndTheRound) {
  CursorQuery query;
  query.Begin();
  EXPECT_TRUE(query.open());
  query.Take({TerminalAnswer::Kind::kString, "P1$r2 q"});
  query.Take({TerminalAnswer::Kind::kAttributes, ""});
  EXPECT_FALSE(query.open());
  query.Take({TerminalAnswer::Kind::kString, "]12;red"});
  EXPECT_EQ(query.End(), (FoundCursor{2, ""}));
  query.Take({TerminalAnswer::Kind::kString, "P1$r4 q"});
  query.Begin();
  EXPECT_EQ(query.End(), FoundCursor{});
}

// Only a program that shows a cursor asks, only its keyboard's terminal,
// and never the Linux console.
TEST(CursorQueryTest, IsAskedOnlyWhereItsAnswersCanBeRead) {
  EXPECT_TRUE(CursorQuery::Wanted(true, true, {}));
  EXPECT_FALSE(CursorQuery::Wanted(false, true, {}));
  EXPECT_FALSE(CursorQuery::Wanted(true, false, {}));
  EXPECT_FALSE(CursorQuery::Wanted(true, true, {.linuxConsole = true}));
}

}  // namespace
