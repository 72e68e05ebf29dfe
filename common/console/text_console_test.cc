#include "common/console/text_console.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/console/program_exit.h"
#include "tests/support/fake_console_io.h"

namespace {

// Cells from (row, column) hold text in colour, one cell per byte.
void ExpectCells(const Screen& screen, int row, int column, std::string_view text, TextColor color) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int c = column + static_cast<int>(i);
    EXPECT_EQ(screen.At(row, c), (Cell{static_cast<std::uint8_t>(text[i]), color}))
        << "row " << row << " column " << c;
  }
}

// The rest of the row from column on is blank (a space in colour).
void ExpectBlank(const Screen& screen, int row, int column = 1, TextColor color = 7) {
  for (int c = column; c <= kScreenColumns; ++c) {
    EXPECT_EQ(screen.At(row, c), (Cell{' ', color})) << "row " << row << " column " << c;
  }
}

// A whole row: text from column 1 in colour, then blanks in the default colour.
void ExpectRow(const Screen& screen, int row, std::string_view text, TextColor color = 7) {
  ExpectCells(screen, row, 1, text, color);
  ExpectBlank(screen, row, static_cast<int>(text.size()) + 1);
}

CursorState At(int row, int column, bool visible = false, bool insert = false) {
  return CursorState{row, column, visible, insert};
}

// Fills every row of the text area with a mark of its own ("row 1" ...).
void FillTextArea(TextConsole& console) {
  for (int r = 1; r <= kTextRows; ++r) {
    console.MoveCursor(r, 1);
    console.WriteText("row " + std::to_string(r));
  }
}

// ---- Writing text ----

TEST(WriteText, EightyCharactersFromColumnOneEndOnTheirOwnRow) {
  FakeConsole f;
  const std::string text(80, 'a');
  f.console.WriteLine(text);
  ExpectRow(f.console.screen(), 1, text);
  ExpectBlank(f.console.screen(), 2);
  EXPECT_EQ(f.console.cursor(), At(2, 1));
  f.console.WriteLine("next");
  ExpectRow(f.console.screen(), 2, "next");
}

TEST(WriteText, TextThatDoesNotFitStartsANewRow) {
  FakeConsole f;
  f.console.MoveCursor(1, 75);
  f.console.WriteText("0123456789");
  ExpectBlank(f.console.screen(), 1);
  ExpectRow(f.console.screen(), 2, "0123456789");
  EXPECT_EQ(f.console.cursor(), At(2, 11));
}

TEST(WriteText, TextThatJustFitsStaysAndLeavesTheCursorInColumn81) {
  FakeConsole f;
  f.console.MoveCursor(1, 75);
  f.console.WriteText("012345");
  ExpectCells(f.console.screen(), 1, 75, "012345", 7);
  EXPECT_EQ(f.console.cursor(), At(1, 81));
  f.console.WriteLine();  // no empty row from column 81
  EXPECT_EQ(f.console.cursor(), At(2, 1));
}

TEST(WriteText, CharacterInColumn81GoesToTheNextRow) {
  FakeConsole f;
  f.console.MoveCursor(3, 75);
  f.console.WriteText("012345");
  f.console.WriteText("x");
  ExpectRow(f.console.screen(), 4, "x");
  EXPECT_EQ(f.console.cursor(), At(4, 2));
}

TEST(WriteText, LineAfterMoveCursorFourFourStartsOnTheNextRow) {
  FakeConsole f;
  const std::string text(78, 'b');
  f.console.MoveCursor(4, 4);
  f.console.WriteLine(text);
  ExpectBlank(f.console.screen(), 4);
  ExpectRow(f.console.screen(), 5, text);
  EXPECT_EQ(f.console.cursor(), At(6, 1));
}

TEST(WriteText, LongTextWrapsAtColumn80) {
  FakeConsole f;
  std::string text;
  for (int i = 0; i < 170; ++i) text.push_back(static_cast<char>('a' + i % 26));
  f.console.MoveCursor(2, 5);
  f.console.WriteText(text);  // longer than a row: a line end first, then wraps
  ExpectBlank(f.console.screen(), 2);
  ExpectRow(f.console.screen(), 3, text.substr(0, 80));
  ExpectRow(f.console.screen(), 4, text.substr(80, 80));
  ExpectRow(f.console.screen(), 5, text.substr(160));
  EXPECT_EQ(f.console.cursor(), At(5, 11));
}

TEST(WriteText, LineEndOnRow24ScrollsTheTextAreaButNotRow25) {
  FakeConsole f;
  f.console.MoveCursor(25, 1);
  f.console.SetColor(12);
  f.console.WriteText("status");
  f.console.SetColor(7);
  FillTextArea(f.console);
  f.console.WriteLine(" end");
  for (int r = 1; r <= 22; ++r) ExpectRow(f.console.screen(), r, "row " + std::to_string(r + 1));
  ExpectRow(f.console.screen(), 23, "row 24 end");
  ExpectBlank(f.console.screen(), 24);
  ExpectCells(f.console.screen(), 25, 1, "status", 12);
  ExpectBlank(f.console.screen(), 25, 7);
  EXPECT_EQ(f.console.cursor(), At(24, 1));
  f.console.WriteText(std::string(80, 'z'));
  f.console.WriteLine("!");  // wraps on row 24: scrolls again
  ExpectRow(f.console.screen(), 22, std::string(80, 'z'));
  ExpectRow(f.console.screen(), 23, "!");
  ExpectBlank(f.console.screen(), 24);
  ExpectCells(f.console.screen(), 25, 1, "status", 12);
}

TEST(WriteText, EachCellTakesTheColourOfItsMoment) {
  FakeConsole f;
  f.console.SetColor(4);
  f.console.WriteText("ab");
  f.console.SetColor(30);
  f.console.WriteText("cd");
  ExpectCells(f.console.screen(), 1, 1, "ab", 4);
  ExpectCells(f.console.screen(), 1, 3, "cd", 30);
  ExpectBlank(f.console.screen(), 1, 5);
}

// A colour given with a background; without one the background is black
// again. The typed echo takes both, and a line end, a scroll and
// ClearScreen blank in black whatever the background.
TEST(SetColor, WithABackgroundOrOnBlack) {
  FakeConsole f;
  f.console.SetColor(7, 4);
  f.console.WriteText("ab");
  f.console.SetColor(14, 4);
  f.console.WriteText("cd");
  f.console.SetColor(14);
  f.console.WriteText("e");
  ExpectCells(f.console.screen(), 1, 1, "ab", WithBackground(7, 4));
  ExpectCells(f.console.screen(), 1, 3, "cd", WithBackground(14, 4));
  ExpectCells(f.console.screen(), 1, 5, "e", 14);
  ExpectBlank(f.console.screen(), 1, 6);
  EXPECT_EQ(f.console.color(), 14);
  EXPECT_EQ(f.console.background(), 0);

  f.console.SetColor(1, 7);
  f.keys.Type("z\r");
  f.console.MoveCursor(24, 1);
  EXPECT_EQ(f.console.ReadText("?"), "z");
  ExpectCells(f.console.screen(), 23, 1, "?? z", WithBackground(1, 7));
  ExpectBlank(f.console.screen(), 24);  // the row the answer's line end scrolled in
  f.console.ClearScreen();
  for (int r = 1; r <= kTextRows; ++r) ExpectBlank(f.console.screen(), r);
  EXPECT_EQ(f.console.color(), 1);
  EXPECT_EQ(f.console.background(), 7);
}

TEST(ClearScreen, BlanksTheTextAreaAndKeepsColourAndRow25) {
  FakeConsole f;
  f.console.MoveCursor(25, 1);
  f.console.WriteText("kept");
  FillTextArea(f.console);
  f.console.SetColor(27);
  f.console.ClearScreen();
  for (int r = 1; r <= kTextRows; ++r) ExpectBlank(f.console.screen(), r);
  ExpectRow(f.console.screen(), 25, "kept");
  EXPECT_EQ(f.console.cursor(), At(1, 1));
  f.console.WriteText("x");
  ExpectCells(f.console.screen(), 1, 1, "x", 27);
}

TEST(MoveCursor, RowOnlyKeepsTheColumn) {
  FakeConsole f;
  f.console.WriteLine("a");
  f.console.MoveCursor(7);
  EXPECT_EQ(f.console.cursor(), At(7, 1));
  f.console.MoveCursor(3, 10);
  f.console.MoveCursor(9);
  EXPECT_EQ(f.console.cursor(), At(9, 10));
  f.console.WriteText("x");
  ExpectCells(f.console.screen(), 9, 10, "x", 7);
}

TEST(WriteNumberLine, WritesTheNumberAndASpaceCountedInTheFit) {
  FakeConsole f;
  f.console.WriteNumberLine(2);
  ExpectRow(f.console.screen(), 1, " 2 ");
  EXPECT_EQ(f.console.cursor(), At(2, 1));

  f.console.MoveCursor(3, 76);  // " 2.5 " fills columns 76 to 80
  f.console.WriteNumberLine(2.5f);
  ExpectCells(f.console.screen(), 3, 76, " 2.5 ", 7);
  EXPECT_EQ(f.console.cursor(), At(4, 1));

  f.console.MoveCursor(5, 77);  // one column short with the space
  f.console.WriteNumberLine(-2.5f);
  ExpectBlank(f.console.screen(), 5);
  ExpectRow(f.console.screen(), 6, "-2.5 ");
}

TEST(WriteText, RedirectedOutputShowsTheRowsTheFitRuleMade) {
  FakeConsole f;
  f.console.WriteText("ab");
  f.console.MoveCursor(1, 79);
  f.console.WriteText("cde");
  f.console.WriteLine("f");
  f.console.Present();
  EXPECT_EQ(f.display.Transcript(), "ab\ncdef\n");
}

// ---- Typed answers ----

// A key source that keeps what was shown at each wait for a key.
class WatchedKeys : public KeySource {
 public:
  WatchedKeys(ScriptedKeys& keys, RecordingDisplay& display) : keys_(keys), display_(display) {}
  KeyEvent NextKey() override {
    presentsBefore.push_back(display_.presents);
    screens.push_back(display_.presented);
    cursors.push_back(display_.presentedCursor);
    return keys_.NextKey();
  }
  std::optional<KeyEvent> Delay(std::int64_t micros) override {
    presentsBefore.push_back(display_.presents);
    screens.push_back(display_.presented);
    cursors.push_back(display_.presentedCursor);
    return keys_.Delay(micros);
  }
  std::vector<int> presentsBefore;
  std::vector<Screen> screens;
  std::vector<CursorState> cursors;

 private:
  ScriptedKeys& keys_;
  RecordingDisplay& display_;
};

struct Typing {
  FakeClock clock;
  ScriptedKeys keys;
  RecordingDisplay display{clock};
  WatchedKeys watched{keys, display};
  TextConsole console{display, watched, clock};
};

// ---- Delays ----

// A delay shows the screen first; Ctrl+C during it ends the program as at a
// prompt, a hang-up ends it quietly, and keys typed meanwhile stay typed.
TEST(Delay, ShowsTheScreenAndEndsOnlyForABreakOrAHangUp) {
  const struct {
    const char* what;
    std::optional<Key> during;
    bool ends;
    std::string transcript;
  } cases[] = {
      {"nothing typed", std::nullopt, false, "Waiting\n"},
      {"Ctrl+C", Key::kBreak, true, "Waiting\n*Break*\n"},
      {"hang-up", Key::kHangUp, true, "Waiting\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Typing t;
    t.console.SetColor(15);
    t.console.WriteLine("Waiting");
    if (c.during) t.keys.Press(*c.during);
    t.keys.Type("later\n");
    if (c.ends) {
      EXPECT_THROW(t.console.Delay(10'000), ProgramExit);
    } else {
      t.console.Delay(10'000);
    }
    EXPECT_EQ(t.keys.delays, std::vector<std::int64_t>{10'000});
    ASSERT_EQ(t.watched.screens.size(), 1u);
    EXPECT_EQ(t.watched.presentsBefore[0], 1);
    ExpectRow(t.watched.screens[0], 1, "Waiting", 15);
    EXPECT_EQ(t.display.Transcript(), c.transcript);
    if (c.during == Key::kBreak) {
      ExpectRow(t.console.screen(), 2, "*Break*", 15);
      EXPECT_EQ(t.display.presented.RowText(2).substr(0, 7), "*Break*") << "shown before the end";
    }
    if (!c.ends) {
      EXPECT_EQ(t.console.ReadText(""), "later");
    }
  }
}

TEST(ReadText, EmptyPromptShowsJustTheQuestionMark) {
  Typing t;
  t.keys.Type("\n");
  EXPECT_EQ(t.console.ReadText(""), "");
  ASSERT_EQ(t.watched.screens.size(), 1u);
  ExpectRow(t.watched.screens[0], 1, "? ");
  EXPECT_EQ(t.watched.cursors[0], At(1, 3, true, false));
  EXPECT_EQ(t.console.cursor(), At(2, 1));
  EXPECT_EQ(t.display.Transcript(), "? \n");
}

TEST(ReadText, PromptIsFollowedByQuestionMarkAndEcho) {
  Typing t;
  t.console.SetColor(14);
  t.keys.Type("yes\n");
  EXPECT_EQ(t.console.ReadText("Press Return."), "yes");
  ExpectRow(t.console.screen(), 1, "Press Return.? yes", 14);
  EXPECT_EQ(t.console.cursor(), At(2, 1));
  EXPECT_EQ(t.display.Transcript(), "Press Return.? yes\n");
}

TEST(ReadText, PromptIsWrittenWithoutTheFitCheck) {
  Typing t;
  t.keys.Type("\n");
  t.console.MoveCursor(1, 75);
  t.console.ReadText("Enter name");
  ExpectCells(t.console.screen(), 1, 75, "Enter ", 7);
  ExpectRow(t.console.screen(), 2, "name? ");
}

TEST(ReadText, EveryKeyWaitShowsTheEditedLineAndCursor) {
  Typing t;
  t.console.SetColor(10);
  t.keys.Type("abc").Press(Key::kLeft).Press(Key::kInsert).Type("X").Press(Key::kEnd).Type("\n");
  EXPECT_EQ(t.console.ReadText("P"), "abXc");
  // Waits: before a, b, c, Left, Ins, X, End, Enter.
  ASSERT_EQ(t.watched.screens.size(), 8u);
  for (std::size_t i = 0; i < t.watched.presentsBefore.size(); ++i) {
    EXPECT_EQ(t.watched.presentsBefore[i], static_cast<int>(i) + 1) << "a Present before wait " << i;
  }
  const std::vector<CursorState> cursors = {
      At(1, 4, true), At(1, 5, true),       At(1, 6, true),       At(1, 7, true),
      At(1, 6, true), At(1, 6, true, true), At(1, 7, true, true), At(1, 8, true),
  };
  EXPECT_EQ(t.watched.cursors, cursors);
  ExpectCells(t.watched.screens[3], 1, 1, "P? abc", 10);
  ExpectBlank(t.watched.screens[3], 1, 7);
  ExpectCells(t.watched.screens[6], 1, 1, "P? abXc", 10);
  EXPECT_FALSE(t.console.cursor().visible);
  EXPECT_FALSE(t.console.cursor().insert);
  EXPECT_EQ(t.display.Transcript(), "P? abXc\n");  // the finished line once
}

TEST(ReadText, ShortenedLineIsClearedInTheCurrentColour) {
  Typing t;
  t.console.SetColor(13);
  t.keys.Type("abcdef").Press(Key::kHome).Press(Key::kRight).Press(Key::kCtrlEnd).Type("\n");
  EXPECT_EQ(t.console.ReadText(""), "a");
  ExpectCells(t.console.screen(), 1, 1, "? a", 13);
  ExpectCells(t.console.screen(), 1, 4, "     ", 13);
  ExpectBlank(t.console.screen(), 1, 9, 7);
}

TEST(ReadText, EchoWrapsAtColumn80AndTheCursorFollows) {
  Typing t;
  t.keys.Type("abcd").Press(Key::kLeft).Press(Key::kLeft).Press(Key::kLeft).Type("\n");
  t.console.MoveCursor(1, 77);
  t.console.ReadText("");  // "? " in 77-78, echo from 79
  ExpectCells(t.console.screen(), 1, 77, "? ab", 7);
  ExpectRow(t.console.screen(), 2, "cd");
  const std::vector<CursorState> cursors = {
      At(1, 79, true), At(1, 80, true), At(1, 81, true), At(2, 2, true),
      At(2, 3, true),  At(2, 2, true),  At(2, 1, true),  At(1, 80, true),
  };
  EXPECT_EQ(t.watched.cursors, cursors);
  EXPECT_EQ(t.console.cursor(), At(3, 1));  // Enter ends after the whole line
}

TEST(ReadText, LineEndingInColumn80LeavesNoEmptyRow) {
  Typing t;
  t.keys.Type("ab\n");
  t.console.MoveCursor(1, 77);
  t.console.ReadText("");
  EXPECT_EQ(t.watched.cursors.back(), At(1, 81, true));
  EXPECT_EQ(t.console.cursor(), At(2, 1));
}

TEST(ReadText, PromptEndingInColumn80PutsTheEchoOnTheNextRow) {
  Typing t;
  t.keys.Type("x\n");
  t.console.MoveCursor(1, 79);
  t.console.ReadText("");
  EXPECT_EQ(t.watched.cursors.front(), At(1, 81, true));
  ExpectCells(t.console.screen(), 1, 79, "? ", 7);
  ExpectRow(t.console.screen(), 2, "x");
  EXPECT_EQ(t.console.cursor(), At(3, 1));
}

TEST(ReadText, EchoOnRow24ScrollsLikeAnyText) {
  Typing t;
  t.console.MoveCursor(25, 1);
  t.console.WriteText("status");
  FillTextArea(t.console);
  t.console.MoveCursor(24, 1);
  const std::string typed(100, 'q');
  t.keys.Type(typed).Press(Key::kEscape).Type("ok\n");
  EXPECT_EQ(t.console.ReadText("row 24"), "ok");
  // The echo needed a second row once, so everything moved up one row; the
  // shortened line then ends on row 23 and Enter needs no scroll.
  for (int r = 1; r <= 22; ++r) ExpectRow(t.console.screen(), r, "row " + std::to_string(r + 1));
  ExpectRow(t.console.screen(), 23, "row 24? ok");
  ExpectBlank(t.console.screen(), 24);
  ExpectRow(t.console.screen(), 25, "status");
  EXPECT_EQ(t.console.cursor(), At(24, 1));
  // While the long line was there: 72 after the prompt, 28 on the next row.
  const Screen& full = t.watched.screens[100];
  ExpectCells(full, 23, 1, "row 24? " + typed.substr(0, 72), 7);
  ExpectRow(full, 24, typed.substr(72));
  ExpectRow(full, 25, "status");
  EXPECT_EQ(t.watched.cursors[100], At(24, 29, true));
  EXPECT_EQ(t.watched.cursors[101], At(23, 9, true));  // after Esc, back at the start
}

TEST(ReadText, RefusedKeysBeep) {
  Typing t;
  t.keys.Type("a").Press(Key::kUp).Press(Key::kDown).Press(Key::kUnknown).Type("\n");
  EXPECT_EQ(t.console.ReadText(""), "a");
  EXPECT_EQ(t.display.beeps, 2);
}

TEST(ReadText, FullLineBeepsAtTheNextCharacter) {
  Typing t;
  const std::string full(255, 'w');
  t.keys.Type(full).Type("x\n");
  EXPECT_EQ(t.console.ReadText(""), full);
  EXPECT_EQ(t.display.beeps, 1);
  ExpectCells(t.console.screen(), 1, 1, "? " + full.substr(0, 78), 7);
  ExpectRow(t.console.screen(), 2, full.substr(78, 80));
  ExpectRow(t.console.screen(), 3, full.substr(158, 80));
  ExpectRow(t.console.screen(), 4, full.substr(238));
  EXPECT_EQ(t.console.cursor(), At(5, 1));
}

// How many times the console asked for a line again.
int RedoCount(const std::string& transcript) {
  int redos = 0;
  for (std::size_t at = 0; (at = transcript.find("Redo from start", at)) != std::string::npos; ++at) ++redos;
  return redos;
}

TEST(ReadText, FieldsAcceptedAndRefused) {
  const struct {
    const char* typed;
    const char* value;
    int redos;
  } cases[] = {
      {"  hello  \n", "hello", 0},
      {"\"a, b\"\n", "a, b", 0},
      {"a, b\nx\n", "x", 1},
      {"\"abc\" x\n\"abc\"\n", "abc", 1},
      {"\n", "", 0},
      {"MiXed Case\n", "MiXed Case", 0},
  };
  for (const auto& c : cases) {
    FakeConsole f;
    f.keys.Type(c.typed);
    EXPECT_EQ(f.console.ReadText(""), c.value) << c.typed;
    EXPECT_EQ(RedoCount(f.display.Transcript()), c.redos) << c.typed;
  }
}

TEST(ReadText, RefusedLineIsFollowedByAnEmptyRowAndRedoFromStart) {
  FakeConsole f;
  f.console.SetColor(11);
  f.keys.Type("a, b\nfine\n");
  EXPECT_EQ(f.console.ReadText("Name"), "fine");
  ExpectRow(f.console.screen(), 1, "Name? a, b", 11);
  ExpectBlank(f.console.screen(), 2);
  ExpectRow(f.console.screen(), 3, "Redo from start", 11);
  ExpectRow(f.console.screen(), 4, "Name? fine", 11);
  EXPECT_EQ(f.console.cursor(), At(5, 1));
  EXPECT_EQ(f.display.Transcript(), "Name? a, b\n\nRedo from start\nName? fine\n");
}

TEST(ReadNumber, FieldsAcceptedAndRefused) {
  const struct {
    const char* typed;
    float value;
    int redos;
  } cases[] = {
      {"\n", 0, 0},       {" 12 \n", 12, 0},  {"1 2\n", 12, 0},     {"-2.5e1\n", -25, 0},
      {"abc\n7\n", 7, 1}, {"5,6\n7\n", 7, 1}, {"12abc\n7\n", 7, 1}, {"1e39\nabc\n3\n", 3, 2},
  };
  for (const auto& c : cases) {
    FakeConsole f;
    f.keys.Type(c.typed);
    EXPECT_EQ(f.console.ReadNumber(""), c.value) << c.typed;
    EXPECT_EQ(RedoCount(f.display.Transcript()), c.redos) << c.typed;
  }
}

TEST(ReadNumber, OverflowIsReportedBeforeRedoFromStart) {
  FakeConsole f;
  f.keys.Type("1e39\n4\n");
  EXPECT_EQ(f.console.ReadNumber("Chance"), 4);
  ExpectRow(f.console.screen(), 1, "Chance? 1e39");
  ExpectBlank(f.console.screen(), 2);
  ExpectRow(f.console.screen(), 3, "Overflow");
  ExpectRow(f.console.screen(), 4, "Redo from start");
  ExpectRow(f.console.screen(), 5, "Chance? 4");
  EXPECT_EQ(f.display.Transcript(), "Chance? 1e39\n\nOverflow\nRedo from start\nChance? 4\n");
}

// Answers from a script: a refused one is not asked for again (the next
// line is meant for the next question); the run ends there, the refusal on
// the screen, with the number of the line in the input.
TEST(ScriptedAnswers, ARefusedOneEndsTheRunNamingItsLineAndReason) {
  const struct {
    const char* typed;  // lines before the refused one are taken as text
    bool number;        // the refused line is read as a number
    int line;
    const char* answer;
    const char* reason;
    int redoRow;
  } cases[] = {
      {"a, b\nnever\n", false, 1, "Redo from start",
       "a text that holds a comma must be typed inside double quotes", 3},
      {"ok\n\"x\" y\nnever\n", false, 2, "Redo from start", "only blanks may follow the closing double quote",
       4},
      {"ok\nfine\nabc\nnever\n", true, 3, "Redo from start", "the answer is not a number", 5},
      {"ok\n1e39\n4\n", true, 2, "Overflow", "the number is too large", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    FakeConsole f;
    f.console.SetScripted(true);
    f.keys.Type(c.typed);
    try {
      for (int taken = 1; taken < c.line; ++taken) f.console.ReadText("");
      if (c.number) {
        f.console.ReadNumber("");
      } else {
        f.console.ReadText("");
      }
      ADD_FAILURE() << "the refused answer was taken";
    } catch (const RefusedAnswer& refused) {
      EXPECT_EQ(refused.line, c.line);
      EXPECT_EQ(refused.answer, c.answer);
      EXPECT_EQ(refused.reason, c.reason);
    }
    EXPECT_EQ(f.Row(c.redoRow), "Redo from start") << "the screen says it as it would ask again";
    EXPECT_FALSE(f.keys.Exhausted()) << "the next line is not read";
  }
}

// A key of a scripted answer that the console refuses (it would beep and
// drop it) ends the run as well: the line is not taken, and it is named.
TEST(ScriptedAnswers, ARefusedKeyEndsTheRunNamingItsLineAndReason) {
  const struct {
    std::string typed;  // the second line, up to the refused key
    KeyEvent refused;
    const char* answer;
    const char* reason;
    const char* shown;  // row 2 begins so
  } cases[] = {
      {std::string(255, '0'),
       {Key::kCharacter, '7'},
       "Key refused",
       "an answer holds at most 255 characters",
       "? 000"},
      {std::string(250, '0'),
       {Key::kTab, 0},
       "Key refused",
       "an answer holds at most 255 characters",
       "? 000"},
      {"Hello",
       {Key::kCharacter, 0x01},
       "Key refused",
       "an answer cannot hold control characters",
       "? Hello"},
      {"Caf", {Key::kRefused, 0}, "Key refused", "an answer holds only characters of code page 437", "? Caf"},
      {"", {Key::kWideText, 16}, "UTF-16 text", "save the answers as UTF-8", "?"},
      {"", {Key::kWideText, 32}, "UTF-32 text", "save the answers as UTF-8", "?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed.substr(0, 8));
    FakeConsole f;
    f.console.SetScripted(true);
    f.keys.Type("ok\n" + c.typed);
    f.keys.Press(c.refused);
    f.keys.Type("there\nnever\n");
    EXPECT_EQ(f.console.ReadText(""), "ok");
    try {
      f.console.ReadText("");
      ADD_FAILURE() << "the answer was taken";
    } catch (const RefusedAnswer& refused) {
      EXPECT_EQ(refused.line, 2);
      EXPECT_EQ(refused.answer, c.answer);
      EXPECT_EQ(refused.reason, c.reason);
    }
    EXPECT_EQ(f.display.beeps, 1);
    EXPECT_TRUE(f.Row(2).starts_with(c.shown)) << "the screen shows what was typed of it: " << f.Row(2);
    EXPECT_FALSE(f.keys.Exhausted()) << "nothing more is read";
  }
  // Typed at a terminal the key only beeps, and the line goes on.
  FakeConsole f;
  f.keys.Type(std::string(255, '0') + "7\n");
  EXPECT_EQ(f.console.ReadText(""), std::string(255, '0'));
  EXPECT_EQ(f.display.beeps, 1);
}

// An answer taken but of no use to its caller (a menu entry that names no
// command) ends a script's run, naming the line just taken; a person at
// the keyboard is not stopped.
TEST(ScriptedAnswers, AnAnswerRefusedAfterItWasTakenNamesItsLine) {
  FakeConsole f;
  f.console.SetScripted(true);
  f.keys.Type("a\nw\nnever\n");
  EXPECT_EQ(f.console.ReadText(""), "a");
  EXPECT_EQ(f.console.ReadText(""), "w");
  try {
    f.console.RefuseAnswer("Not a menu command", "why");
    ADD_FAILURE() << "not refused";
  } catch (const RefusedAnswer& refused) {
    EXPECT_EQ(refused.line, 2);
    EXPECT_EQ(refused.answer, "Not a menu command");
    EXPECT_EQ(refused.reason, "why");
  }
  FakeConsole typed;
  typed.keys.Type("w\n");
  EXPECT_EQ(typed.console.ReadText(""), "w");
  EXPECT_NO_THROW(typed.console.RefuseAnswer("Not a menu command", "why"));
}

TEST(ReadText, BreakWritesBreakAfterTheTypedTextAndEnds) {
  FakeConsole f;
  f.console.SetColor(9);
  f.keys.Type("abcdef").Press(Key::kHome).Press(Key::kBreak).Type("never\n");
  EXPECT_THROW(f.console.ReadText("Q"), ProgramExit);
  ExpectRow(f.console.screen(), 1, "Q? abcdef*Break*", 9);
  EXPECT_EQ(f.console.cursor(), At(2, 1));
  EXPECT_EQ(f.display.presented, f.console.screen());  // shown before the end
  EXPECT_EQ(f.display.presentedCursor, At(2, 1));
  EXPECT_EQ(f.display.Transcript(), "Q? abcdef*Break*\n");
  EXPECT_FALSE(f.keys.Exhausted());
}

TEST(ReadNumber, BreakWrapsLikeAnyText) {
  FakeConsole f;
  f.keys.Type("12").Press(Key::kBreak);
  f.console.MoveCursor(1, 70);
  EXPECT_THROW(f.console.ReadNumber("Number"), ProgramExit);
  ExpectCells(f.console.screen(), 1, 70, "Number? 12*", 7);
  ExpectRow(f.console.screen(), 2, "Break*");
  EXPECT_EQ(f.console.cursor(), At(3, 1));
}

TEST(ReadText, EndOfInputAndHangUpEndWithoutWritingMore) {
  for (Key key : {Key::kEndOfInput, Key::kHangUp}) {
    FakeConsole f;
    f.keys.Type("abc").Press(key).Type("x\n");
    EXPECT_THROW(f.console.ReadText("P"), ProgramExit);
    EXPECT_EQ(f.display.Transcript(), "P? abc\n");  // as the screen shows it, not taken
    ExpectRow(f.console.screen(), 1, "P? abc");
    EXPECT_FALSE(f.console.cursor().visible);
  }
}

// ---- Tones ----

TEST(PlayTone, FourTonesPlayOneAfterTheOtherAndTheLastReturnsAtOnce) {
  FakeConsole f;
  const std::int64_t start = f.clock.now;
  const std::int64_t length = 56642;  // 33 periods of 2048 / 1193182 s
  for (int frequency : {500, 600, 700, 800}) f.console.PlayTone(frequency, 1);
  ASSERT_EQ(f.display.tones.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(f.display.tones[i].atMicros, start + i * length) << i;
    EXPECT_EQ(f.display.tones[i].frequency, 500 + 100 * i) << i;
  }
  EXPECT_EQ(f.clock.now, start + 3 * length);  // the fourth still sounds
}

// Where no tone can be heard (redirected output), the menu's four tones
// neither sound nor hold the program up.
TEST(PlayTone, DisplayThatPlaysNoTonesIsNeitherToldNorWaitedFor) {
  FakeConsole f;
  f.display.playsTones = false;
  const std::int64_t start = f.clock.now;
  f.console.WriteText("menu");
  for (int frequency : {50, 100, 150, 250}) f.console.PlayTone(frequency, 1);
  EXPECT_TRUE(f.display.tones.empty());
  EXPECT_EQ(f.clock.now, start);
  ExpectRow(f.display.presented, 1, "menu");  // the screen is still shown first
}

// The display is told how long each tone lasts: the Linux console's bell
// and a Windows console's Beep take the length, not just the pitch.
TEST(PlayTone, TheDisplayIsToldEachTonesLength) {
  FakeConsole f;
  f.console.PlayTone(440, 1);
  f.console.PlayTone(880, 2);
  f.console.PlayTone(220, 0.5f);
  ASSERT_EQ(f.display.tones.size(), 3u);  // each replaces the one that ended
  EXPECT_EQ(f.display.tones[0].lengthMicros, TextConsole::ToneMicros(1));
  EXPECT_EQ(f.display.tones[1].lengthMicros, TextConsole::ToneMicros(2));
  EXPECT_EQ(f.display.tones[2].lengthMicros, TextConsole::ToneMicros(0.5f));
  EXPECT_EQ(f.display.tones[2].frequency, 220);
}

TEST(PlayTone, ShowsTheScreenBeforeTheTonesPlay) {
  FakeConsole f;
  f.console.WriteText("menu");
  f.console.PlayTone(440, 1);
  EXPECT_EQ(f.display.presents, 1);
  ExpectRow(f.display.presented, 1, "menu");
}

TEST(PlayTone, DurationOfZeroStopsTheToneAtOnce) {
  FakeConsole f;
  const std::int64_t start = f.clock.now;
  f.console.PlayTone(440, 18);
  f.console.PlayTone(440, 0);
  f.console.PlayTone(880, 1);  // nothing sounds: no wait
  ASSERT_EQ(f.display.tones.size(), 3u);
  EXPECT_EQ(f.display.tones[1].frequency, 0);
  EXPECT_EQ(f.display.tones[1].atMicros, start);
  EXPECT_EQ(f.display.tones[2].atMicros, start);
  EXPECT_EQ(f.clock.now, start);
}

TEST(PlayTone, ToneThatHasEndedIsStoppedWithoutWaiting) {
  FakeConsole f;
  f.console.PlayTone(440, 1);
  f.clock.now += 100000;
  const std::int64_t later = f.clock.now;
  f.console.PlayTone(550, 1);
  ASSERT_EQ(f.display.tones.size(), 3u);
  EXPECT_EQ(f.display.tones[1].frequency, 0);
  EXPECT_EQ(f.display.tones[2].atMicros, later);
  EXPECT_EQ(f.clock.now, later);
}

TEST(PlayTone, SoundingToneRunsOutBeforeAKeyIsRead) {
  FakeConsole f;
  const std::int64_t start = f.clock.now;
  f.console.PlayTone(440, 1);
  f.keys.Type("\n");
  f.console.ReadText("");
  ASSERT_EQ(f.display.tones.size(), 2u);
  EXPECT_EQ(f.display.tones[1].frequency, 0);
  EXPECT_EQ(f.display.tones[1].atMicros, start + 56642);
  ExpectRow(f.display.presented, 1, "? ");  // the prompt was up while it sounded
}

TEST(PlayTone, DurationInPeriodsOfThePcTimer) {
  const struct {
    float duration;
    std::int64_t micros;
  } cases[] = {
      {1, 56642},          // m 22, k 33
      {0.5f, 27463},       // m 11, k 16
      {2, 113284},         // m 44, k 66
      {0.75f, 42910},      // 16.5 rounds to m 17, k 25
      {0.25f, 15448},      // 5.5 rounds to m 6, k 9
      {1000, 56641820},    // m 22000, k 33000
      {2000, 112485505},   // k capped at 65535
      {65535, 112485505},  // m capped at 65535, k too
      {0.03f, 1716},       // m 1, k 1
      {0.02f, 0},          // m 0: no tone
  };
  for (const auto& c : cases) EXPECT_EQ(TextConsole::ToneMicros(c.duration), c.micros) << c.duration;
}

TEST(PlayTone, TooShortToSoundStartsNothing) {
  FakeConsole f;
  f.console.PlayTone(440, 1);
  f.console.PlayTone(440, 0.02f);  // waits for the first, then no tone
  ASSERT_EQ(f.display.tones.size(), 2u);
  EXPECT_EQ(f.display.tones[1].frequency, 0);
  EXPECT_EQ(f.clock.now, 1'000'000 + 56642);
}

}  // namespace
