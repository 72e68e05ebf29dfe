#include "config/guide.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/config_test_rig.h"
#include "tests/support/expected_guide.h"
#include "tests/support/fake_console_io.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/screen_files.h"
#include "tests/support/screen_matchers.h"

namespace {

using config_test::Rig;
using config_test::Wait;
using test_support::FileBytes;
using test_support::ScratchDir;
using test_support::SetFileBytes;

using test_support::PutRow;
using test_support::ScreenFile;

using guide_test::Page;
using guide_test::Question;

// The screen when the page's row `last` is the last written: its rows up
// to there, scrolled up once they pass the text area; row 25 is bottom's.
Screen PageUpTo(const ScreenFile& page, int last, const Screen& bottom = Screen{}) {
  Screen screen;
  for (int c = 1; c <= kScreenColumns; ++c) screen.At(25, c) = bottom.At(25, c);
  const int scrolled = std::max(0, last - kTextRows);
  for (const ScreenFile::Row& row : page.rows()) {
    if (row.number > scrolled && row.number <= last) PutRow(screen, row.number - scrolled, row);
  }
  return screen;
}

// One wait of the guide: the page and its prompt's row.
struct PageWait {
  const ScreenFile* page;
  ScreenFile::Row prompt;
};

std::vector<PageWait> Waits() {
  std::vector<PageWait> waits;
  for (const ScreenFile* page : {&Question(), &Page(1), &Page(2), &Page(3), &Page(4), &Page(5)}) {
    for (const ScreenFile::Row& prompt : page->Tagged("wait")) waits.push_back({page, prompt});
  }
  return waits;
}

constexpr int kWaits = 10;  // the question, one on each of pages 1-4, five on page 5

std::vector<std::string> GoOnAnswers(std::string opening) {
  std::vector<std::string> answers(kWaits, "");
  answers[0] = std::move(opening);
  return answers;
}

class Guide : public testing::Test {
 protected:
  void SetUp() override { config.LoadSettings(); }
  // As a new start of the program finds them.
  void OpenFiles() {
    config = ConfigProgramSettings{};
    config.LoadSettings();
  }

  // The data files live in the current directory: a scratch one per test.
  ScratchDir scratch;
  ConfigProgramSettings config;
  Rig rig;
};

TEST_F(Guide, EveryWaitShowsItsPageCellByCell) {
  // Row 25 lies outside the text area: whatever it showed stays.
  rig.console.MoveCursor(25, 1);
  rig.console.SetColor(13);
  rig.console.WriteText("row 25 before the guide");
  const Screen before = rig.console.screen();

  rig.keys.Answer(GoOnAnswers("y"));
  ASSERT_EQ(RunGuide(rig.console, config), GuideResult::kFinished);
  ASSERT_EQ(rig.keys.waits.size(), std::size_t{kWaits});

  const std::vector<PageWait> expected = Waits();
  ASSERT_EQ(expected.size(), std::size_t{kWaits});
  for (int w = 0; w < kWaits; ++w) {
    SCOPED_TRACE("wait " + std::to_string(w + 1));
    const Wait& wait = rig.keys.waits[w];
    const PageWait& want = expected[w];
    EXPECT_TRUE(SameScreen(wait.screen, PageUpTo(*want.page, want.prompt.number, before)));
    // The line is typed right behind the "? " of the last row written.
    EXPECT_EQ(wait.cursor.row, std::min(want.prompt.number, kTextRows));
    EXPECT_EQ(wait.cursor.column, static_cast<int>(want.prompt.text.size()) + 1);
  }
}

TEST_F(Guide, PageFiveScrollsItsHeaderOffAndKeepsRow25) {
  rig.console.MoveCursor(25, 1);
  rig.console.SetColor(13);
  rig.console.WriteText("sentinel");

  rig.keys.Answer(GoOnAnswers(""));
  ASSERT_EQ(RunGuide(rig.console, config), GuideResult::kFinished);
  ASSERT_EQ(rig.keys.waits.size(), std::size_t{kWaits});

  const Wait& fifthPageFirst = rig.keys.waits[5];
  const Wait& last = rig.keys.waits[kWaits - 1];
  const ScreenFile& page5 = Page(5);
  const std::string header = page5.At(1).text;
  EXPECT_EQ(fifthPageFirst.screen.RowText(1).substr(0, header.size()), header);
  // By its last wait the page has outgrown the text area: the prompt sits
  // on row 24 and no header is left anywhere on the screen.
  const ScreenFile::Row lastPrompt = page5.Tagged("wait").back();
  EXPECT_EQ(last.cursor.row, kTextRows);
  for (int r = 1; r <= kTextRows; ++r) EXPECT_EQ(last.screen.RowText(r).find(header), std::string::npos) << r;
  EXPECT_EQ(last.screen.RowText(kTextRows).substr(0, lastPrompt.text.size()), lastPrompt.text);
  for (const Wait& wait : rig.keys.waits) {
    EXPECT_EQ(wait.screen.RowText(25).substr(0, 8), "sentinel");
    EXPECT_EQ(wait.screen.At(25, 1).color, 13);
  }

  // After the last wait two empty rows follow, the line end after the
  // last Enter and the closing empty row; the guide leaves them there.
  Screen bottom;
  for (int c = 1; c <= 8; ++c) bottom.At(25, c) = Cell{static_cast<std::uint8_t>("sentinel"[c - 1]), 13};
  EXPECT_TRUE(SameScreen(rig.console.screen(), PageUpTo(page5, lastPrompt.number + 2, bottom)));
  EXPECT_EQ(rig.console.cursor().row, kTextRows);
  EXPECT_EQ(rig.console.cursor().column, 1);
  EXPECT_EQ(rig.console.color(), 14);
}

// Redirected output reads as the screen does: page 5, which outgrows the
// text area, comes out whole, row after row, each once, although its rows
// scroll up as it grows.
TEST_F(Guide, RedirectedOutputShowsPageFiveRowByRowOnce) {
  rig.keys.Answer(GoOnAnswers(""));
  ASSERT_EQ(RunGuide(rig.console, config), GuideResult::kFinished);
  // Page 4's last two rows, then every row of page 5, the empty ones
  // included, without the blanks at their ends (but a prompt's).
  std::string expected;
  const auto& page4 = Page(4).rows();
  for (auto row = page4.end() - 2; row != page4.end(); ++row) expected += row->text + "\n";
  const ScreenFile& page5 = Page(5);
  for (int r = 1; r <= page5.rows().back().number; ++r) {
    std::string text;
    for (const ScreenFile::Row& row : page5.rows())
      if (row.number == r) text = row.text;
    if (!text.ends_with("? ")) text.erase(text.find_last_not_of(' ') + 1);
    expected += text + "\n";
  }
  EXPECT_GT(rig.display.scrolls, 0);
  const std::string& transcript = rig.display.Transcript();
  ASSERT_GE(transcript.size(), expected.size());
  EXPECT_EQ(transcript.substr(transcript.size() - expected.size()), expected);
}

TEST_F(Guide, OnlyNOrCapitalNEndsTheProgram) {
  const struct {
    const char* answer;
    bool declines;
  } cases[] = {
      {"y", false},   {"Y", false},      {"yes", false},  {"no", false},      {"", false},
      {"nN", false},  {"n n", false},    {"n", true},     {"N", true},        {"  n", true},
      {"N   ", true}, {"   n   ", true}, {"\"n\"", true}, {"  \"N\" ", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("answer [") + c.answer + "]");
    ScratchDir own;
    OpenFiles();
    Rig run;
    run.keys.Answer(GoOnAnswers(c.answer));
    const GuideResult result = RunGuide(run.console, config);
    if (c.declines) {
      EXPECT_EQ(result, GuideResult::kDeclined);
      // No page follows: the question was the only wait.
      EXPECT_EQ(run.keys.waits.size(), std::size_t{1});
      EXPECT_EQ(config.guideMarker, "");
      EXPECT_EQ(std::filesystem::file_size("Kavro2.Dat"), 0u);
      // The closing line stands under the answer, in the question's colour.
      Screen want = Question().ToScreen();
      Question().Fill(want, "answer", c.answer);
      EXPECT_TRUE(SameScreen(run.console.screen(), want));
      EXPECT_EQ(run.console.cursor().row, 5);
    } else {
      EXPECT_EQ(result, GuideResult::kFinished);
      EXPECT_EQ(run.keys.waits.size(), std::size_t{kWaits});
      EXPECT_EQ(config.guideMarker, "JUICY!!");
      EXPECT_EQ(FileBytes("Kavro2.Dat"), std::string("\x07\x00JUICY!!", 9));
      // The page after the question is page 1, whatever the answer was.
      EXPECT_TRUE(SameScreen(run.keys.waits[1].screen, Page(1).ToScreen()));
    }
  }
}

TEST_F(Guide, StoresTheMarkerEveryTimeItReachesTheEnd) {
  const struct {
    const char* name;
    std::string fileBefore;
    std::string fileAfter;
  } cases[] = {
      {"first start, empty file", "", std::string("\x07\x00JUICY!!", 9)},
      {"from H, marker already stored", std::string("\x07\x00JUICY!!", 9), std::string("\x07\x00JUICY!!", 9)},
      // Any other marker also skipped the guide at start; H still stores
      // the marker, over the old one, and leaves the rest of the file.
      {"from H, another marker", std::string("\x02\x00ok", 4), std::string("\x07\x00JUICY!!", 9)},
      {"from H, a longer marker",
       std::string("\x0A\x00"
                   "0123456789",
                   12),
       std::string("\x07\x00JUICY!!789", 12)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir own;
    SetFileBytes("Kavro2.Dat", c.fileBefore);
    OpenFiles();
    Rig run;
    run.keys.Answer(GoOnAnswers("Y"));
    EXPECT_EQ(RunGuide(run.console, config), GuideResult::kFinished);
    EXPECT_EQ(config.guideMarker, "JUICY!!");
    EXPECT_EQ(FileBytes("Kavro2.Dat"), c.fileAfter);
    // Only the marker's file is written.
    for (const char* other : {"KAVRO.DAT", "Kavro3.dat", "Kavro4.dat"}) {
      EXPECT_EQ(std::filesystem::file_size(other), 0u) << other;
    }
  }
}

TEST_F(Guide, DecliningFromTheMenuLeavesTheStoredMarker) {
  const std::string stored("\x07\x00JUICY!!", 9);
  SetFileBytes("Kavro2.Dat", stored);
  OpenFiles();
  ASSERT_EQ(config.guideMarker, "JUICY!!");
  rig.keys.Answer({"n"});
  EXPECT_EQ(RunGuide(rig.console, config), GuideResult::kDeclined);
  EXPECT_EQ(config.guideMarker, "JUICY!!");
  EXPECT_EQ(FileBytes("Kavro2.Dat"), stored);
}

TEST_F(Guide, WhatIsTypedAtAWaitIsIgnored) {
  // Any text at all, even "n", only goes on from a Press Return wait.
  std::vector<std::string> answers = {"y", "n", "N", "whatever", "\"a, b\"", "n", "x", "  ", "no", "n"};
  ASSERT_EQ(answers.size(), std::size_t{kWaits});
  rig.keys.Answer(answers);
  EXPECT_EQ(RunGuide(rig.console, config), GuideResult::kFinished);
  EXPECT_EQ(rig.keys.waits.size(), std::size_t{kWaits});
  EXPECT_EQ(FileBytes("Kavro2.Dat"), std::string("\x07\x00JUICY!!", 9));
}

TEST_F(Guide, ACommaOutsideQuotesAsksTheSameWaitAgain) {
  // The console refuses the line; the guide sees only the accepted one.
  std::vector<std::string> answers = GoOnAnswers("y");
  answers.insert(answers.begin() + 1, "a,b");  // at page 1's wait
  rig.keys.Answer(answers);
  EXPECT_EQ(RunGuide(rig.console, config), GuideResult::kFinished);
  ASSERT_EQ(rig.keys.waits.size(), std::size_t{kWaits + 1});
  const Wait& again = rig.keys.waits[2];
  const std::string prompt = Page(1).Tagged("wait").front().text;
  EXPECT_EQ(again.screen.RowText(7).substr(0, prompt.size() + 2), prompt + "a,");
  EXPECT_EQ(again.screen.RowText(9).substr(0, 15), "Redo from start");
  EXPECT_EQ(again.screen.RowText(10).substr(0, prompt.size()), prompt);
  EXPECT_EQ(again.cursor.row, 10);
  EXPECT_EQ(again.screen.At(10, 1).color, 8);
  // The next wait is page 2's, as if the first line had been empty.
  EXPECT_TRUE(SameScreen(rig.keys.waits[3].screen, Page(2).ToScreen()));
}

}  // namespace
