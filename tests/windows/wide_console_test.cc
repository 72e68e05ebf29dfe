// The real programs in a console window larger than the PC's screen, as
// Windows opens one today (120x30: this suite's launcher makes it so),
// full of a shell's old lines: while a program runs the whole window is
// its own, the 80x25 screen in the top-left corner and blank on black
// right of and below it; after Ctrl+L, after a resize and at the end as
// well. Row 25 is blank on black from the first screen on and never
// written after. Read back cell by cell with ReadConsoleOutputW.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/expected_menu.h"
#include "tests/support/expected_poster.h"
#include "tests/support/file_bytes.h"
#include "tests/support/records.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/screen_matchers.h"
#include "tests/support/windows/console_run.h"

namespace {

using namespace test_support;
using namespace std::chrono_literals;

constexpr COORD kWindow = {120, 30};

bool Blank(const CHAR_INFO& cell) { return cell.Char.UnicodeChar == L' ' && (cell.Attributes & 0xF0) == 0; }

// The cells of the window outside the screen that are not blank on black,
// from `fromRow` on (rows 1 to 25 only right of column 80), as a message;
// empty when there are none.
std::string StaleCells(const ConsoleRun& run, int fromRow = 1) {
  const auto window = run.ReadWindow();
  std::ostringstream stale;
  int count = 0;
  for (int row = fromRow; row <= static_cast<int>(window.size()); ++row) {
    const auto& cells = window[row - 1];
    for (int column = 1; column <= static_cast<int>(cells.size()); ++column) {
      if (row <= kScreenRows && column <= kScreenColumns) continue;
      const CHAR_INFO& cell = cells[column - 1];
      if (Blank(cell)) continue;
      if (count++ < 5) {
        stale << " row " << row << " column " << column << ": U+" << std::hex
              << static_cast<unsigned>(cell.Char.UnicodeChar) << " attributes " << cell.Attributes << std::dec
              << ";";
      }
    }
  }
  if (count == 0) return "";
  return std::to_string(count) + " stale cells:" + stale.str();
}

// Row 25's 80 columns are blank on black, the old line's gone.
void ExpectRow25Blank(const ConsoleRun& run) {
  const auto window = run.ReadWindow();
  for (int column = 1; column <= kScreenColumns; ++column) {
    EXPECT_TRUE(Blank(window[kScreenRows - 1][column - 1])) << "row 25, column " << column;
  }
}

// Row 25 shows `text` from column 1 as another program wrote it there.
void ExpectRow25Kept(const ConsoleRun& run, const std::wstring& text) {
  const auto window = run.ReadWindow();
  for (int column = 1; column <= static_cast<int>(text.size()); ++column) {
    const CHAR_INFO& cell = window[kScreenRows - 1][column - 1];
    EXPECT_EQ(cell.Char.UnicodeChar, text[column - 1]) << "row 25, column " << column;
    EXPECT_EQ(cell.Attributes, ConsoleRun::kOldLineAttributes) << "row 25, column " << column;
  }
}

Screen TextArea(Screen screen) {
  for (int column = 1; column <= kScreenColumns; ++column) screen.At(kScreenRows, column) = Cell{};
  return screen;
}

bool AtMenu(const Screen& screen) {
  return config_test::IsMainMenu(screen) && screen.RowText(18).starts_with("? ");
}

class WideConsoleTest : public testing::Test {
 protected:
  void SetUp() override {
    SetFileBytes("Kavro2.Dat", TextRecord("JUICY!!"));
    SetFileBytes("KAVRO.DAT", TextRecords(messages_, Layout::kLastEndsFile));
    SetFileBytes("Kavro3.dat", ChanceRecord(5, Layout::kLastEndsFile));
  }
  bool WaitUntilClean(const ConsoleRun& run) const {
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (!StaleCells(run).empty()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }
  const config_test::Messages messages_ = {"The news", "", "", "", "", "", "Last"};
  ScratchDir dir_;
};

TEST_F(WideConsoleTest, TheWholeWindowIsTheProgramsWhileItRuns) {
  ConsoleRun::Options options;
  options.oldLines = true;
  ConsoleRun run(KAVROCFG_BINARY, dir_.path(), options);
  const COORD window = run.WindowSize();
  ASSERT_EQ(window.X, kWindow.X) << "the launcher's console is not 120x30";
  ASSERT_EQ(window.Y, kWindow.Y) << "the launcher's console is not 120x30";
  ASSERT_TRUE(run.WaitFor(AtMenu));
  ASSERT_TRUE(run.WaitFor([&](const Screen&) { return run.Cursor().row == 18 && run.Cursor().visible; }));
  EXPECT_EQ(StaleCells(run), "") << "at the first screen";
  EXPECT_TRUE(SameScreen(TextArea(run.ReadScreen()), config_test::ExpectedMenu(messages_, " 5 ")))
      << "the screen stays top left";
  ExpectRow25Blank(run);
  // Written there by another after the first screen: left as it is.
  const std::wstring another = L"written by another";
  run.WriteCells(kScreenRows, 1, another, ConsoleRun::kOldLineAttributes);

  // Another program wrote beside and below the screen: Ctrl+L repaints
  // the whole window.
  run.WriteCells(10, 95, L"stale", ConsoleRun::kOldLineAttributes);
  run.WriteCells(28, 3, L"stale", ConsoleRun::kOldLineAttributes);
  ASSERT_NE(StaleCells(run), "");
  run.Press('L', LEFT_CTRL_PRESSED, 0x0C);
  EXPECT_TRUE(WaitUntilClean(run)) << "after Ctrl+L: " << StaleCells(run);

  // The window made larger: what it newly shows, and what was written
  // beside the screen meanwhile, is cleared too.
  run.WriteCells(4, 81, L"stale", ConsoleRun::kOldLineAttributes);
  ASSERT_TRUE(run.Resize({130, 32})) << ::GetLastError();
  ASSERT_EQ(run.WindowSize().X, 130);
  EXPECT_TRUE(WaitUntilClean(run)) << "after the resize: " << StaleCells(run);
  EXPECT_TRUE(SameScreen(TextArea(run.ReadScreen()), config_test::ExpectedMenu(messages_, " 5 ")));

  // At the end the shell's next line starts right below the exit screen,
  // with nothing stale from there to the window's bottom.
  run.Type("x\r");
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_EQ(run.ExitCode(), 0u);
  const CursorState cursor = run.Cursor();
  EXPECT_EQ(cursor.column, 1);
  ASSERT_GT(cursor.row, 1);
  ASSERT_LT(cursor.row, kScreenRows);
  const Screen last = run.ReadScreen();
  EXPECT_NE(last.RowText(cursor.row - 1).find_first_not_of(' '), std::string::npos)
      << "the exit screen's last line";
  for (int row = cursor.row; row < kScreenRows; ++row) {
    EXPECT_EQ(last.RowText(row), std::string(kScreenColumns, ' ')) << "row " << row;
  }
  EXPECT_EQ(StaleCells(run), "") << "at the end";
  ExpectRow25Kept(run, another);
}

// The poster, which shows its screen and ends: the same window, blank
// beside and below what it showed.
TEST_F(WideConsoleTest, ThePostersWindowIsBlankBesideAndBelowItsScreen) {
  // A game directory with its files: the outcome line names no file made,
  // and stays within the screen's width.
  SetFileBytes("KAVRO.DAT", TextRecords(std::vector<std::string>(7, "News"), Layout::kLastEndsFile));
  SetFileBytes("Kavro3.dat", ChanceRecord(1, Layout::kLastEndsFile));
  SetFileBytes("lognow.txt", "");
  ConsoleRun::Options options;
  options.oldLines = true;
  ConsoleRun run(KAVRO_BINARY, dir_.path(), options);
  ASSERT_EQ(run.WindowSize().X, kWindow.X);
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_EQ(run.ExitCode(), 0u);
  EXPECT_EQ(run.Row(1), poster_test::PosterFile().At(1).text);
  EXPECT_EQ(StaleCells(run), "");
  const CursorState cursor = run.Cursor();
  EXPECT_EQ(cursor.column, 1);
  for (int row = cursor.row; row < kScreenRows; ++row) EXPECT_EQ(run.Row(row), "") << "row " << row;
  ExpectRow25Blank(run);
}

}  // namespace
