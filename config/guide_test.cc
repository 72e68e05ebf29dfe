#include "config/guide.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "config/product_texts.h"
#include "tests/support/config_test_rig.h"
#include "tests/support/fake_console_io.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/screen_matchers.h"

namespace {

using config_test::Rig;
using config_test::Wait;
using test_support::FileBytes;
using test_support::ScratchDir;
using test_support::SetFileBytes;

// One row of an expected screen: runs of text, each in its colour.
using Row = std::vector<std::pair<std::string, TextColor>>;

const std::string kUnderline =
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4 \xC4\xC4\xC4 \xC4 \xC4  \xC4";
const Row kHeader = {{"KAVRO", 10}, {kUnderline, 3}};
Row Text(std::string text, TextColor color) { return {{std::move(text), color}}; }
const Row kBlank = {};

// Rows from the top; rows not given are blank. Row 25 comes from `bottom`.
Screen Expected(const std::vector<Row>& rows, const Screen& bottom = Screen{}) {
  Screen screen;
  for (int c = 1; c <= kScreenColumns; ++c) screen.At(25, c) = bottom.At(25, c);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    int column = 1;
    for (const auto& [text, color] : rows[r]) {
      for (char ch : text)
        screen.At(static_cast<int>(r) + 1, column++) = Cell{static_cast<std::uint8_t>(ch), color};
    }
  }
  return screen;
}

// The rows of a page that has grown past row 24: the last 24 of them.
std::vector<Row> Visible(const std::vector<Row>& page) {
  if (page.size() <= kTextRows) return page;
  return {page.end() - kTextRows, page.end()};
}

Row PressReturn(std::string prompt, TextColor color) { return Text(prompt + "? ", color); }

// The pages as they stand at their waits, one wait after another.
std::vector<Row> OpeningQuestion() {
  return {kHeader, Text("One quick IMPORTANT thing...Have you uncompressed this File in your LORD", 11),
          Text("directory? (Y/N)? ", 11)};
}

std::vector<Row> Page1() {
  return {kHeader,
          Text(std::string(product_texts::kGuideOpeningLine), 7),
          Text("every time a user enters LORD?  Make LORD on your BBS seem a whole lot ", 7),
          Text("cooler with this little program.  Instead of displaying the same old", 7),
          Text("Dragon Scales sighted by the Drunken old man, or Children are missing today", 7),
          Text("it displays text of your liking!  AWESOME!", 7),
          PressReturn("Press Return", 8)};
}

std::vector<Row> Page2() {
  return {kHeader,
          Text("Arriving at the Main Menu of Kavro Config, You will have 7 Lines!", 7),
          Text("Set these lines up and one of them will automatically display at the top", 7),
          Text("of the LORD news file every day, with a little added stuff created by", 7),
          Text("myself.  ", 7),
          PressReturn("Press Return.", 8)};
}

std::vector<Row> Page3() {
  return {kHeader,
          Text("Set them up simply by typing the number and pressing Return!", 7),
          Text("Then you will be prompted to type in the News File!", 7),
          Text("You can make it as long as you want, but if you make it too long, it may", 7),
          Text("not display properly...(Depending on your system.)", 7),
          PressReturn("Press Return.", 8)};
}

std::vector<Row> Page4() {
  return {kHeader, Text("More Help is Available in the KAVRO.DOC!", 15),
          Text("And you can always re Access this help file from the Main Menu.", 15),
          PressReturn("Press Return.", 15)};
}

// Page 5 as one tall page: the rows written since it was cleared, in order,
// and the number of them that stand at each of its five waits.
struct TallPage {
  std::vector<Row> rows;
  std::vector<std::size_t> waitsAt;
};

TallPage Page5() {
  TallPage page;
  auto add = [&](Row row) { page.rows.push_back(std::move(row)); };
  auto wait = [&] {
    add(PressReturn("Press Return.", 8));
    page.waitsAt.push_back(page.rows.size());
  };
  add(kHeader);
  add(Text("I really must insist that you read the KAVRO.DOC...But if you don't, here", 14));
  for (std::string_view line : product_texts::kGuideNoticeLines) add(Text(std::string(line), 14));
  wait();
  for (const char* line : {"Okay here are step By Step Instructions...", "1) Run this Program <G>",
                           "2) Read these instructions <G>",
                           "3) When you get to the main configration screen, you will see a whole",
                           "  bunch of letters and stuff.",
                           "  Letters A-G let you set up what you want to display in the LORD news file.",
                           "  There are defaults to these and they do not have to be changed.",
                           "4) Type the Letter and Press Return to Edit it. "}) {
    add(Text(line, 14));
  }
  for (std::string_view line : product_texts::kGuideLaterSteps) add(Text(std::string(line), 14));
  wait();
  add(Text("Now for the hard part.", 14));
  add(Text("You have to Edit Your Start.Bat file.", 14));
  add(Text("----------------", 15));
  add(Text("This is an example of what your start.bat looks like before editing...", 2));
  for (const char* line : {"C:\\", "CD\\BBS\\LORD", "LORDBOOT {AND TONS OF OTHER STUFF}"}) add(Text(line, 7));
  add(Text("All you have to do is...", 2));
  add(Text("Right after it selects the directory, in this Case, CD\\BBS\\LORD, add in", 15));
  add(Text("another line that says KAVRO.", 15));
  wait();
  add(kBlank);
  add(Text("So, it would look like...", 15));
  for (const char* line : {"C:\\", "CD\\BBS\\LORD", "KAVRO", "LORDBOOT {AND TONS OF OTHER STUFF}"}) {
    add(Text(line, 7));
  }
  add(Text("Easy, eh?  This is all it takes to get Random News announcements", 2));
  add(Text("in your LORD everyday!  Users will be surprised to see these special News", 2));
  add(Text("files.", 2));
  wait();
  add(kBlank);
  add(Text("If you need further help, Read the KAVRO.DOC for instruction.", 14));
  wait();
  return page;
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

  std::vector<std::vector<Row>> expected = {OpeningQuestion(), Page1(), Page2(), Page3(), Page4()};
  const TallPage page5 = Page5();
  ASSERT_EQ(page5.waitsAt.size(), std::size_t{5});
  for (std::size_t rows : page5.waitsAt) {
    expected.push_back(Visible({page5.rows.begin(), page5.rows.begin() + static_cast<long>(rows)}));
  }

  for (int w = 0; w < kWaits; ++w) {
    SCOPED_TRACE("wait " + std::to_string(w + 1));
    const Wait& wait = rig.keys.waits[w];
    EXPECT_TRUE(SameScreen(wait.screen, Expected(expected[w], before)));
    // The line is typed right behind the "? " of the last row written.
    const auto& last = expected[w].back();
    EXPECT_EQ(wait.cursor.row, static_cast<int>(expected[w].size()));
    EXPECT_EQ(wait.cursor.column, static_cast<int>(last.back().first.size()) + 1);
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
  EXPECT_EQ(fifthPageFirst.screen.RowText(1).substr(0, 5), "KAVRO");
  // By its last wait the page has outgrown the text area: the prompt sits
  // on row 24 and no header is left anywhere on the screen.
  EXPECT_EQ(last.cursor.row, kTextRows);
  for (int r = 1; r <= kTextRows; ++r)
    EXPECT_EQ(last.screen.RowText(r).find("KAVRO\xC4"), std::string::npos) << r;
  EXPECT_EQ(last.screen.RowText(kTextRows).substr(0, 15), "Press Return.? ");
  for (const Wait& wait : rig.keys.waits) {
    EXPECT_EQ(wait.screen.RowText(25).substr(0, 8), "sentinel");
    EXPECT_EQ(wait.screen.At(25, 1).color, 13);
  }

  // After the last wait one empty row follows; the guide leaves it there.
  const TallPage page5 = Page5();
  std::vector<Row> finalRows = page5.rows;
  finalRows.push_back(kBlank);  // the line end after the last Enter
  finalRows.push_back(kBlank);  // the closing empty row
  Screen bottom;
  for (int c = 1; c <= 8; ++c) bottom.At(25, c) = Cell{static_cast<std::uint8_t>("sentinel"[c - 1]), 13};
  EXPECT_TRUE(SameScreen(rig.console.screen(), Expected(Visible(finalRows), bottom)));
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
  const TallPage page5 = Page5();
  std::string expected = "And you can always re Access this help file from the Main Menu.\nPress Return.? \n";
  for (std::size_t r = 0; r < page5.rows.size(); ++r) {
    std::string text;
    for (const auto& [run, color] : page5.rows[r]) text += run;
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
      const std::string closing = "Okay Uncompress it in yer LORD directory, then rerun this!";
      Screen want = Expected(
          {kHeader, Text("One quick IMPORTANT thing...Have you uncompressed this File in your LORD", 11),
           Text(std::string("directory? (Y/N)? ") + c.answer, 11), Text(closing, 11)});
      EXPECT_TRUE(SameScreen(run.console.screen(), want));
      EXPECT_EQ(run.console.cursor().row, 5);
    } else {
      EXPECT_EQ(result, GuideResult::kFinished);
      EXPECT_EQ(run.keys.waits.size(), std::size_t{kWaits});
      EXPECT_EQ(config.guideMarker, "JUICY!!");
      EXPECT_EQ(FileBytes("Kavro2.Dat"), std::string("\x07\x00JUICY!!", 9));
      // The page after the question is page 1, whatever the answer was.
      EXPECT_TRUE(SameScreen(run.keys.waits[1].screen, Expected(Page1())));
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
  EXPECT_EQ(again.screen.RowText(7).substr(0, 16), "Press Return? a,");
  EXPECT_EQ(again.screen.RowText(9).substr(0, 15), "Redo from start");
  EXPECT_EQ(again.screen.RowText(10).substr(0, 14), "Press Return? ");
  EXPECT_EQ(again.cursor.row, 10);
  EXPECT_EQ(again.screen.At(10, 1).color, 8);
  // The next wait is page 2's, as if the first line had been empty.
  EXPECT_TRUE(SameScreen(rig.keys.waits[3].screen, Expected(Page2())));
}

TEST(GuideTexts, OurLinesFitTheirRows) {
  // Each is written with WriteLine from column 1: a line of 80 or more
  // would wrap or leave an empty row.
  std::vector<std::string_view> lines = {product_texts::kGuideOpeningLine};
  for (std::string_view line : product_texts::kGuideNoticeLines) lines.push_back(line);
  for (std::string_view line : product_texts::kGuideLaterSteps) lines.push_back(line);
  for (std::string_view line : lines) {
    EXPECT_LE(line.size(), 79u) << line;
    EXPECT_FALSE(line.empty());
    for (char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << line;
  }
  // The product and its author, no person: the opening names both.
  EXPECT_NE(product_texts::kGuideOpeningLine.find("KAVRO project"), std::string_view::npos);
  // The later steps go on from step 4).
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(product_texts::kGuideLaterSteps[i].substr(0, 3), std::to_string(5 + i) + ") ");
  }
}

}  // namespace
