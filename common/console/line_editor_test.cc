#include "common/console/line_editor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using Outcome = LineEditor::Outcome;

// A step of a script: a key, or (for kCharacter) a text typed key by key.
struct Step {
  Key key;
  std::string text;
  Step(Key k) : key(k) {}                                 // NOLINT: scripts read better without braces
  Step(const char* t) : key(Key::kCharacter), text(t) {}  // NOLINT
  Step(std::string t) : key(Key::kCharacter), text(std::move(t)) {}  // NOLINT
};

struct EditRun {
  LineEditor editor;
  int refused = 0;
  std::vector<Outcome> outcomes;
};

EditRun Apply(std::initializer_list<Step> steps) {
  EditRun run;
  auto apply = [&](KeyEvent key) {
    const Outcome outcome = run.editor.Apply(key);
    run.outcomes.push_back(outcome);
    if (outcome == Outcome::kRefused) ++run.refused;
  };
  for (const Step& step : steps) {
    if (step.key != Key::kCharacter) {
      apply({step.key, 0});
      continue;
    }
    for (char c : step.text) apply({Key::kCharacter, static_cast<std::uint8_t>(c)});
  }
  return run;
}

struct Case {
  const char* name;
  std::initializer_list<Step> steps;
  std::string line;
  std::size_t position;
  bool insert;
  int refused;
};

void Check(const Case& c) {
  const EditRun run = Apply(c.steps);
  EXPECT_EQ(run.editor.line(), c.line) << c.name;
  EXPECT_EQ(run.editor.position(), c.position) << c.name;
  EXPECT_EQ(run.editor.insert(), c.insert) << c.name;
  EXPECT_EQ(run.refused, c.refused) << c.name;
}

TEST(LineEditor, TypingInOverwriteAndInsertMode) {
  const Case cases[] = {
      {"typed", {"abc"}, "abc", 3, false, 0},
      {"overwrite", {"abcd", Key::kHome, "XY"}, "XYcd", 2, false, 0},
      {"overwrite past end", {"ab", Key::kLeft, "XYZ"}, "aXYZ", 4, false, 0},
      {"insert", {"abcd", Key::kHome, Key::kInsert, "XY"}, "XYabcd", 2, true, 0},
      {"insert at end", {"ab", Key::kInsert, "cd"}, "abcd", 4, true, 0},
      {"ins toggles back", {"abcd", Key::kHome, Key::kInsert, Key::kInsert, "X"}, "Xbcd", 1, false, 0},
      {"code page 437 bytes", {"\x80\xE1\xFF ~"}, "\x80\xE1\xFF ~", 5, false, 0},
  };
  for (const Case& c : cases) Check(c);
}

TEST(LineEditor, DeletingKeys) {
  const Case cases[] = {
      {"backspace at end", {"abc", Key::kBackspace}, "ab", 2, false, 0},
      {"backspace inside", {"abcd", Key::kLeft, Key::kBackspace}, "abd", 2, false, 0},
      {"backspace at start deletes first", {"abcd", Key::kHome, Key::kBackspace}, "bcd", 0, false, 0},
      {"backspace on empty line", {Key::kBackspace}, "", 0, false, 0},
      {"backspace keeps insert", {"ab", Key::kInsert, Key::kBackspace}, "a", 1, true, 0},
      {"del inside", {"abcd", Key::kHome, Key::kRight, Key::kDelete}, "acd", 1, false, 0},
      {"del at end", {"abc", Key::kDelete}, "abc", 3, false, 0},
      {"del keeps insert", {"abc", Key::kHome, Key::kInsert, Key::kDelete}, "bc", 0, true, 0},
      {"ctrl+end", {"abcdef", Key::kHome, Key::kRight, Key::kRight, Key::kCtrlEnd}, "ab", 2, false, 0},
      {"ctrl+end at end", {"abc", Key::kCtrlEnd}, "abc", 3, false, 0},
      {"esc", {"abc", Key::kLeft, Key::kEscape}, "", 0, false, 0},
      {"esc then typing", {"abc", Key::kEscape, "x"}, "x", 1, false, 0},
  };
  for (const Case& c : cases) Check(c);
}

TEST(LineEditor, MovingKeys) {
  const Case cases[] = {
      {"left", {"abc", Key::kLeft}, "abc", 2, false, 0},
      {"left at start", {"a", Key::kHome, Key::kLeft}, "a", 0, false, 0},
      {"right inside", {"abc", Key::kHome, Key::kRight}, "abc", 1, false, 0},
      {"right at end adds a space", {"ab", Key::kRight}, "ab ", 3, false, 0},
      {"right on empty line", {Key::kRight, Key::kRight}, "  ", 2, false, 0},
      {"home", {"abc", Key::kHome}, "abc", 0, false, 0},
      {"end", {"abc", Key::kHome, Key::kEnd}, "abc", 3, false, 0},
      {"ctrl+left to word start", {"one two  three", Key::kCtrlLeft}, "one two  three", 9, false, 0},
      {"ctrl+left twice", {"one two  three", Key::kCtrlLeft, Key::kCtrlLeft}, "one two  three", 4, false, 0},
      {"ctrl+left stops at start",
       {"one two", Key::kCtrlLeft, Key::kCtrlLeft, Key::kCtrlLeft},
       "one two",
       0,
       false,
       0},
      {"ctrl+left inside a word",
       {"hello world", Key::kLeft, Key::kLeft, Key::kCtrlLeft},
       "hello world",
       6,
       false,
       0},
      {"ctrl+right", {"one two  three", Key::kHome, Key::kCtrlRight}, "one two  three", 4, false, 0},
      {"ctrl+right twice",
       {"one two  three", Key::kHome, Key::kCtrlRight, Key::kCtrlRight},
       "one two  three",
       9,
       false,
       0},
      {"ctrl+right to end",
       {"one two", Key::kHome, Key::kCtrlRight, Key::kCtrlRight, Key::kCtrlRight},
       "one two",
       7,
       false,
       0},
      {"punctuation separates words",
       {"a-b,c", Key::kHome, Key::kCtrlRight, Key::kCtrlRight},
       "a-b,c",
       4,
       false,
       0},
      {"digits form words", {"x1 y2", Key::kHome, Key::kCtrlRight}, "x1 y2", 3, false, 0},
  };
  for (const Case& c : cases) Check(c);
}

TEST(LineEditor, TabPutsSpacesToTheNextMultipleOfEight) {
  const Case cases[] = {
      {"from start", {Key::kTab}, "        ", 8, false, 0},
      {"after three", {"abc", Key::kTab}, "abc     ", 8, false, 0},
      {"at a multiple", {"abcdefgh", Key::kTab}, "abcdefgh        ", 16, false, 0},
      {"overwrites", {"abcdefghij", Key::kHome, Key::kRight, Key::kTab}, "a       ij", 8, false, 0},
      {"inserts", {"abc", Key::kHome, Key::kInsert, Key::kTab}, "        abc", 8, true, 0},
  };
  for (const Case& c : cases) Check(c);
}

TEST(LineEditor, InsertModeIsSwitchedOffByMovingAndErasingKeys) {
  const struct {
    Key key;
    bool staysOn;
  } cases[] = {
      {Key::kLeft, false},     {Key::kRight, false},     {Key::kHome, false},    {Key::kEnd, false},
      {Key::kCtrlLeft, false}, {Key::kCtrlRight, false}, {Key::kCtrlEnd, false}, {Key::kEscape, false},
      {Key::kBackspace, true}, {Key::kDelete, true},     {Key::kTab, true},      {Key::kUp, true},
      {Key::kDown, true},      {Key::kUnknown, true},
  };
  for (const auto& c : cases) {
    const EditRun run = Apply({"abc", Key::kLeft, Key::kInsert, c.key});
    EXPECT_EQ(run.editor.insert(), c.staysOn) << "key " << static_cast<int>(c.key);
  }
  EXPECT_TRUE(Apply({"abc", Key::kInsert, "d"}).editor.insert());
}

TEST(LineEditor, RefusedKeysLeaveTheLineAlone) {
  const Case cases[] = {
      {"up", {"abc", Key::kLeft, Key::kUp}, "abc", 2, false, 1},
      {"down", {"abc", Key::kDown}, "abc", 3, false, 1},
      {"bell byte", {"a\x07"}, "a", 1, false, 1},
      {"escape byte",
       {"a\x1B"
        "b"},
       "ab",
       2,
       false,
       1},
      {"tab byte", {"a\tb"}, "ab", 2, false, 1},
      {"delete byte", {"a\x7F"}, "a", 1, false, 1},
      {"unknown sequence ignored", {"a", Key::kUnknown, "b"}, "ab", 2, false, 0},
  };
  for (const Case& c : cases) Check(c);
}

TEST(LineEditor, LineIsLimitedTo255Characters) {
  const std::string full(255, 'x');
  const std::string almost(250, 'x');
  const Case cases[] = {
      {"one more refused", {full, "y"}, full, 255, false, 1},
      {"insert refused", {full, Key::kHome, Key::kInsert, "y"}, full, 0, true, 1},
      {"overwrite still taken", {full, Key::kHome, "y"}, "y" + full.substr(1), 1, false, 0},
      {"right at end refused", {full, Key::kRight}, full, 255, false, 1},
      {"tab stops at the limit", {almost, Key::kTab}, almost + "     ", 255, false, 1},
      {"after backspace one fits", {full, Key::kBackspace, "y"}, full.substr(1) + "y", 255, false, 0},
  };
  for (const Case& c : cases) Check(c);
}

TEST(LineEditor, EndingKeys) {
  const struct {
    Key key;
    Outcome outcome;
  } cases[] = {
      {Key::kEnter, Outcome::kFinished},
      {Key::kBreak, Outcome::kBreak},
      {Key::kEndOfInput, Outcome::kEnded},
      {Key::kHangUp, Outcome::kEnded},
  };
  for (const auto& c : cases) {
    const EditRun run = Apply({"ab", c.key});
    EXPECT_EQ(run.outcomes.back(), c.outcome) << "key " << static_cast<int>(c.key);
    EXPECT_EQ(run.editor.line(), "ab");
  }
}

}  // namespace
