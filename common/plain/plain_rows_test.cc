// PlainRows through the console, as redirected output gets the screens:
// the fake display feeds it every call of the Display seam.
#include "common/plain/plain_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/console/program_exit.h"
#include "tests/support/fake_console_io.h"

namespace {

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// A small menu as KAVROCFG draws it: letters first, tones between, the
// texts behind the letters, then the letters again in another colour, and
// the prompt below a gap.
void DrawMenu(TextConsole& console, const std::string& a, const std::string& b) {
  console.ClearScreen();
  console.SetColor(7);
  console.WriteLine("Title");
  console.SetColor(2);
  console.MoveCursor(3, 1);
  console.WriteLine("A)");
  console.WriteLine("B)");
  console.PlayTone(50, 1);  // shows the screen, letters alone
  console.PlayTone(100, 1);
  console.SetColor(10);
  console.MoveCursor(3, 4);
  console.WriteLine(a);
  console.MoveCursor(4, 4);
  console.WriteLine(b);
  console.WriteLine("X) Exit   ");
  console.SetColor(14);
  console.MoveCursor(3, 1);
  console.WriteLine("A)");
  console.WriteLine("B)");
  console.MoveCursor(9);
}

TEST(PlainRows, AScreenComesOutAsItsRowsAtTheWaitWithTheAnswerOnThePromptsLine) {
  FakeConsole f;
  f.keys.Type("a\n");
  DrawMenu(f.console, "Hello", "");
  EXPECT_EQ(f.console.ReadText(""), "a");
  f.console.Present();
  // Row 2 is blank between rows that go out; rows 6 to 8 are the gap above
  // the prompt; the blanks that end "X) Exit" are cut.
  EXPECT_EQ(f.display.Transcript(), Lines({"Title", "", "A) Hello", "B)", "X) Exit", "", "", "", "? a"}));
}

TEST(PlainRows, OnlyRowsThatChangedComeOutAgainUnlessTheScreenWasCleared) {
  FakeConsole f;
  f.keys.Type("one\ntwo\nthree\n");
  f.console.WriteLine("Heading");
  f.console.ReadText("First");
  // The same rows stay; a new prompt below them.
  f.console.ReadText("Second");
  // The screen cleared and drawn anew as it was: all of it again.
  f.console.ClearScreen();
  f.console.WriteLine("Heading");
  f.console.ReadText("First");
  EXPECT_EQ(f.display.Transcript(),
            Lines({"Heading", "First? one", "Second? two", "Heading", "First? three"}));
}

TEST(PlainRows, RowsThatMovedUpDoNotComeAgainAndOnesThatLeaveUnseenComeFirst) {
  FakeConsole f;
  f.keys.Type("\n\n");
  std::vector<std::string> expected;
  for (int i = 1; i <= 20; ++i) {
    f.console.WriteLine("line " + std::to_string(i));
    expected.push_back("line " + std::to_string(i));
  }
  f.console.ReadText("Wait");
  expected.push_back("Wait? ");
  // Thirty more before the next wait: the text area scrolls 27 times, and
  // lines 21 to 27 leave at the top before any wait has shown them.
  for (int i = 21; i <= 50; ++i) {
    f.console.WriteLine("line " + std::to_string(i));
    expected.push_back("line " + std::to_string(i));
  }
  f.console.ReadText("Again");
  expected.push_back("Again? ");
  EXPECT_GT(f.display.scrolls, 24);
  EXPECT_EQ(f.display.Transcript(), Lines(expected));
}

TEST(PlainRows, ALongAnswerComesOutAsTheRowsItFills) {
  FakeConsole f;
  const std::string answer(100, 'w');
  f.keys.Type(answer + "\n");
  f.console.ReadText("P");
  EXPECT_EQ(f.display.Transcript(), Lines({"P? " + answer.substr(0, 77), answer.substr(77)}));
}

TEST(PlainRows, AnAnswerThatTheTerminalShowsIsNotWrittenAgain) {
  FakeClock clock;
  ScriptedKeys keys;
  std::string out;
  PlainRows rows([&](std::string_view text) { out += text; }, [&] { out += '\n'; }, true);
  // A display that is the plain rows alone, as on a dumb terminal.
  class RowsDisplay : public RecordingDisplay {
   public:
    RowsDisplay(Clock& clock, PlainRows& rows) : RecordingDisplay(clock), rows_(rows) {}
    void Present(const Screen& s, const CursorState& c) override { rows_.Present(s, c); }
    void Notice(Moment m, const Screen& s, const CursorState& c) override { rows_.Notice(m, s, c); }

   private:
    PlainRows& rows_;
  } display(clock, rows);
  TextConsole console(display, keys, clock);
  keys.Type("Hello\na, b\n");
  console.WriteLine("Enter new Message now!");
  console.ReadText("");
  EXPECT_EQ(out, "Enter new Message now!\n? ") << "the terminal shows Hello and the line end";
  EXPECT_THROW(console.ReadText(""), ProgramExit);  // asked again, the input has ended
  rows.Finish();
  EXPECT_EQ(out, "Enter new Message now!\n? ? \nRedo from start\n? \n");
}

TEST(PlainRows, ALineNotTakenEndsAsTheScreenShowsIt) {
  {
    FakeConsole f;
    f.keys.Type("Half a mess");
    EXPECT_THROW(f.console.ReadText("Name"), ProgramExit);  // the input ends
    f.console.Present();
    EXPECT_EQ(f.display.Transcript(), "Name? Half a mess\n");
  }
  {
    FakeConsole f;
    f.keys.Type("abc").Press(Key::kBreak);
    EXPECT_THROW(f.console.ReadText("Q"), ProgramExit);
    EXPECT_EQ(f.display.Transcript(), "Q? abc*Break*\n");
  }
}

// What a delay shows goes out before it, as at a wait: the poster's lock
// wait shows its screen in a log.
TEST(PlainRows, ADelayShowsTheScreenFirst) {
  FakeConsole f;
  f.console.WriteLine("Waiting for the lock");
  f.console.Delay(1000);
  EXPECT_EQ(f.display.Transcript(), "Waiting for the lock\n");
  f.console.WriteLine("done");
  f.console.Present();
  EXPECT_EQ(f.display.Transcript(), "Waiting for the lock\ndone\n");
}

// Rows that became blank are left out; a blank row goes out only in a gap
// between rows that do.
TEST(PlainRows, BlankRowsGoOutOnlyBetweenRowsThatDo) {
  FakeConsole f;
  f.keys.Type("x\n");
  f.console.MoveCursor(3, 1);
  f.console.WriteLine("third");
  f.console.MoveCursor(6, 1);
  f.console.WriteLine("sixth");
  f.console.MoveCursor(8, 1);
  f.console.ReadText("");
  f.console.ClearScreen();
  f.console.WriteLine("after");
  f.console.Present();
  EXPECT_EQ(f.display.Transcript(), Lines({"", "", "third", "", "", "sixth", "", "? x", "after"}));
}

}  // namespace
