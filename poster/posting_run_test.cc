/*
 * Puts whole runs of the poster through RunPosterAt with a fake console, a clock that stands still
 * and real files in a scratch directory. Since the generator is seeded from the time alone, a
 * fixed time settles both the number drawn and the message picked, so screen and files can be
 * compared exactly. Each test makes its ScratchDir first, because the data files are named
 * relative to the current directory, then writes the files, runs, and checks what is left. The
 * failure tests also use how far the screen got, and which files exist, to pin the order of the
 * run's steps.
 */
#include "poster/posting_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/files/fatal_error.h"
#include "tests/support/expected_poster.h"
#include "tests/support/failures.h"
#include "tests/support/fake_console_io.h"
#include "tests/support/file_bytes.h"
#include "tests/support/records.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/screen_matchers.h"

namespace {

using poster_test::ExpectedPoster;
using poster_test::ExpectedPosterUpTo;
using test_support::ChanceRecord;
using test_support::DirectoryBytes;
using test_support::Entry;
using test_support::FailsWith;
using test_support::FailureOf;
using test_support::FileBytes;
using test_support::Layout;
using test_support::ScratchDir;
using test_support::SetFileBytes;
using test_support::TextRecords;
using Files = std::map<std::string, std::string>;

// Gives the same time on each call and counts the calls, so a test can tell a run that read the
// clock once from one that ended before reading it.
class FixedTimeOfDay : public TimeOfDaySource {
 public:
  explicit FixedTimeOfDay(TimeOfDay time) : time_(time) {}
  TimeOfDay Now() override {
    ++reads;
    return time_;
  }
  int reads = 0;

 private:
  TimeOfDay time_;
};

// The texts differ so that the news file shows which message was picked. Message n is at index n -
// 1.
const std::vector<std::string> kMessages = {"Message A", "Message B", "Message C", "Message D",
                                            "Message E", "Message F", "Message G"};

// Compares every cell, character and colour, of all 25 rows; row 25 as
// FillScreenBeforeRun leaves it when `row25` holds.
constexpr std::string_view kRow25 = "C:\\LORD>KAVRO";
constexpr TextColor kRow25Color = 5;

// `expected` is taken by value because the row 25 text is written into it before the comparison.
void ExpectScreen(const Screen& actual, Screen expected, bool row25 = false) {
  for (std::size_t i = 0; row25 && i < kRow25.size(); ++i) {
    expected.At(25, static_cast<int>(i) + 1) = Cell{static_cast<std::uint8_t>(kRow25[i]), kRow25Color};
  }
  EXPECT_TRUE(SameScreen(actual, expected));
}

// The first two values after a seed are about 0.5505 and 0.5141 at noon, 0.7641 and 0.3576 at
// midnight. The first makes the drawn number. The second picks the message: floor(0.5141 x 7) + 1
// = 4 at noon, floor(0.3576 x 7) + 1 = 3 at midnight.
const TimeOfDay kNoon{12, 0, 0, 0};
const TimeOfDay kMidnight{0, 0, 0, 0};

class PostingRunTest : public testing::Test {
 protected:
  FakeConsole fake_;
};

// Something on the screen before the run, row 25 included, so that the
// run's ClearScreen shows and row 25 is seen to stay.
void FillScreenBeforeRun(FakeConsole& fake) {
  // Must equal kRow25Color, which ExpectScreen looks for in row 25.
  fake.console.SetColor(5);
  for (int row = 1; row <= 24; ++row) fake.console.WriteText(std::string(80, 'X'));
  fake.console.MoveCursor(25, 1);
  fake.console.WriteText(kRow25);
  fake.console.SetColor(7);
}

struct RunCase {
  const char* name;
  TimeOfDay time;
  Files before;
  std::string shown;  // the drawn number as the screen shows it
  int posted;         // the message appended, 0 for none
};

TEST_F(PostingRunTest, ShowsTheDrawAndPostsOnAHit) {
  const std::string messages = TextRecords(kMessages, Layout::kLastEndsFile);
  // Ends with 0x1A, the DOS end-of-file mark, which an appended entry has to replace.
  const std::string oldNews = "Old news\r\n\x1A";
  const auto chance = [](float value) { return ChanceRecord(value, Layout::kLastEndsFile); };
  // At noon a chance of 10 draws floor(5.505) + 1 = 6, below 10, so nothing is posted. A chance of
  // 2 draws floor(1.101) + 1 = 2, which reaches it. With 2.5 both times draw 2 and miss, as the
  // comparison doesn't round the chance.
  const RunCase cases[] = {
      {"noon, chance 10", kNoon, {{"KAVRO.DAT", messages}, {"Kavro3.dat", chance(10)}}, " 6", 0},
      {"noon, chance 2", kNoon, {{"KAVRO.DAT", messages}, {"Kavro3.dat", chance(2)}}, " 2", 4},
      {"midnight, chance 3", kMidnight, {{"KAVRO.DAT", messages}, {"Kavro3.dat", chance(3)}}, " 3", 3},
      {"noon, chance 2.5", kNoon, {{"KAVRO.DAT", messages}, {"Kavro3.dat", chance(2.5f)}}, " 2", 0},
      {"midnight, chance 2.5", kMidnight, {{"KAVRO.DAT", messages}, {"Kavro3.dat", chance(2.5f)}}, " 2", 0},
      {"noon, chance 1", kNoon, {{"KAVRO.DAT", messages}, {"Kavro3.dat", chance(1)}}, " 1", 4},
      {"noon, chance 0.5", kNoon, {{"KAVRO.DAT", messages}, {"Kavro3.dat", chance(0.5f)}}, " 1", 4},
      // 0.5505 x -2.5 rounds down to -2.
      {"noon, chance -2.5", kNoon, {{"KAVRO.DAT", messages}, {"Kavro3.dat", chance(-2.5f)}}, "-1", 4},
      {"old news with a mark, chance 2",
       kNoon,
       {{"KAVRO.DAT", messages}, {"Kavro3.dat", chance(2)}, {"lognow.txt", oldNews}},
       " 2",
       4},
      {"old news with a mark, chance 10",
       kNoon,
       {{"KAVRO.DAT", messages}, {"Kavro3.dat", chance(10)}, {"lognow.txt", oldNews}},
       " 6",
       0},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    for (const auto& [name, bytes] : c.before) SetFileBytes(name, bytes);
    // A new console for each case, so that colour, cursor and screen don't carry over from the
    // last one.
    FakeConsole fake;
    FillScreenBeforeRun(fake);
    FixedTimeOfDay clock(c.time);
    RunPosterAt(fake.console, clock);

    EXPECT_EQ(clock.reads, 1);
    ExpectScreen(fake.console.screen(), ExpectedPoster(c.shown + " ", c.posted != 0), true);
    EXPECT_EQ(fake.console.cursor().row, c.posted != 0 ? 10 : 5);
    EXPECT_EQ(fake.console.cursor().column, 1);
    EXPECT_EQ(fake.console.color(), 15);

    Files after = c.before;  // the data files are only read
    const auto news = c.before.find("lognow.txt");
    std::string expectedNews = news != c.before.end() ? news->second : "";
    if (c.posted != 0) {
      // Only a hit drops the mark; after a miss the old news is expected byte for byte.
      if (!expectedNews.empty() && expectedNews.back() == '\x1A') expectedNews.pop_back();
      expectedNews += Entry(kMessages[c.posted - 1]);
    }
    // Set on a miss too: the run creates an empty news file even when it posts nothing.
    after["lognow.txt"] = expectedNews;
    EXPECT_EQ(DirectoryBytes(), after);
  }
}

TEST_F(PostingRunTest, FirstRunInAnEmptyDirectoryPostsAnEmptyMessage) {
  ScratchDir dir;
  // Counted after the scratch directory is made, so that only the run itself can change the
  // number.
  const int openBefore = test_support::OpenDescriptorCount();
  FixedTimeOfDay clock({8, 15, 30, 45});
  RunPosterAt(fake_.console, clock);
  ExpectScreen(fake_.console.screen(), ExpectedPoster(" 1 ", true));
  EXPECT_EQ(DirectoryBytes(), (Files{{"KAVRO.DAT", ""}, {"Kavro3.dat", ""}, {"lognow.txt", Entry("")}}));
  EXPECT_EQ(test_support::OpenDescriptorCount(), openBefore) << "every file is closed at the end";
}

// A chance of 1 posts at any time, since floor(value) + 1 is 1 for values below 1. With equal
// messages the entry then can't depend on the pick.
TEST_F(PostingRunTest, EveryPickOfSevenEqualMessagesPostsTheSame) {
  for (const TimeOfDay time : {kNoon, kMidnight, TimeOfDay{23, 59, 59, 99}}) {
    ScratchDir dir;
    SetFileBytes("KAVRO.DAT", TextRecords(std::vector<std::string>(7, "`2Same news"), Layout::kLastEndsFile));
    SetFileBytes("Kavro3.dat", ChanceRecord(1, Layout::kLastEndsFile));
    FixedTimeOfDay clock(time);
    RunPosterAt(fake_.console, clock);
    EXPECT_EQ(FileBytes("lognow.txt"), Entry("`2Same news"));
  }
}

TEST_F(PostingRunTest, NewsFileThatCannotBeOpenedEndsTheRunBeforeTheDraw) {
  ScratchDir dir;
  // With a chance of 0 any draw would be a hit, so the missing draw on the screen is due to the
  // news file alone.
  SetFileBytes("Kavro3.dat", ChanceRecord(0, Layout::kLastEndsFile));
  // A directory under the file's name makes the open fail whatever the user's rights, root's
  // included.
  ASSERT_TRUE(std::filesystem::create_directory("lognow.txt"));
  FixedTimeOfDay clock(kNoon);
  EXPECT_THAT([&] { RunPosterAt(fake_.console, clock); }, FailsWith("Path/File access error"));
  ExpectScreen(fake_.console.screen(), ExpectedPosterUpTo(3));
}

TEST_F(PostingRunTest, UnreadableMessageEndsAHitWithTheNewsFileUnchanged) {
  ScratchDir dir;
  std::string messages = TextRecords(kMessages, Layout::kLastEndsFile);
  // Records are 128 bytes, so message 5 starts at 512 with the low byte of its length. Noon picks
  // message 4, yet the run must fail: a damaged record matters even when it isn't the one picked.
  messages[4 * 128] = static_cast<char>(200);  // message 5 claims 200 bytes
  SetFileBytes("KAVRO.DAT", messages);
  SetFileBytes("Kavro3.dat", ChanceRecord(1, Layout::kLastEndsFile));
  SetFileBytes("lognow.txt", "Old news\r\n\x1A");
  FixedTimeOfDay clock(kNoon);
  EXPECT_THAT([&] { RunPosterAt(fake_.console, clock); }, FailsWith("Bad record length"));
  // The mark is still there, so the old file must not be touched until the messages have been
  // read.
  EXPECT_EQ(FileBytes("lognow.txt"), "Old news\r\n\x1A");
  ExpectScreen(fake_.console.screen(), ExpectedPosterUpTo(poster_test::HitLineRow()));
}

// The address in a failure report is what tells one failing step from another, so two different
// steps must not share one.
TEST_F(PostingRunTest, EachFailingStepHasItsOwnAddress) {
  std::string addresses[2];
  for (int step = 0; step < 2; ++step) {
    ScratchDir dir;
    // The news file cannot be opened; then message 1 claims 200 bytes.
    if (step == 0) {
      ASSERT_TRUE(std::filesystem::create_directory("lognow.txt"));
    } else {
      // The length 2 is needed: without it the string would end at the zero byte. The bytes are
      // 200 as a 16-bit number, low byte first.
      SetFileBytes("KAVRO.DAT", std::string("\xC8\x00", 2));
    }
    FixedTimeOfDay clock(kNoon);
    const std::optional<Failure> failure = FailureOf([&] { RunPosterAt(fake_.console, clock); });
    ASSERT_TRUE(failure.has_value());
    addresses[step] = failure->address;
    EXPECT_TRUE(test_support::IsReportAddress(addresses[step])) << addresses[step];
  }
  EXPECT_NE(addresses[0], addresses[1]);
}

TEST_F(PostingRunTest, DataFileThatCannotBeReadEndsTheRunBeforeTheScreenIsCleared) {
  ScratchDir dir;
  ASSERT_TRUE(std::filesystem::create_directory("Kavro3.dat"));
  FillScreenBeforeRun(fake_);
  const Screen before = fake_.console.screen();
  FixedTimeOfDay clock(kNoon);
  EXPECT_THAT([&] { RunPosterAt(fake_.console, clock); }, FailsWith("Path/File access error"));
  EXPECT_TRUE(fake_.console.screen() == before);
  EXPECT_EQ(clock.reads, 0);
  // The empty KAVRO.DAT shows that it is opened before Kavro3.dat; no news file shows that the run
  // never got that far.
  EXPECT_EQ(DirectoryBytes(), (Files{{"KAVRO.DAT", ""}, {"Kavro3.dat", "<dir>"}}));
}

// A dry run tells what the players would meet in the entry it would
// append, after the entry; a clean message has nothing to tell. (A real
// run tells nothing, and posts either way.)
TEST_F(PostingRunTest, ADryRunWarnsOfTheEntrysPitfalls) {
  for (const bool clean : {false, true}) {
    SCOPED_TRACE(clean ? "clean" : "with pitfalls");
    ScratchDir dir;
    const std::string message = clean ? "`4The dragon`% wakes" : "`4The dragon`c wakes`";
    SetFileBytes("KAVRO.DAT", TextRecords(std::vector<std::string>(7, message), Layout::kLastEndsFile));
    FakeConsole fake;
    FixedTimeOfDay clock(kNoon);  // picks message 4
    RunPosterAt(fake.console, clock, PosterOptions{.post = true, .dryRun = true});
    std::vector<std::string> lines;
    for (const TextConsole::LogLine& line : fake.console.linesBelowTheScreen()) lines.push_back(line.cp437);
    // Stops the test here if lines are missing, as the index and the iterator below would
    // otherwise run past the end.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], "  " + message);
    std::vector<std::string> warnings(lines.begin() + 3, lines.end());
    if (clean) {
      EXPECT_EQ(warnings, std::vector<std::string>{});
    } else {
      EXPECT_EQ(warnings,
                (std::vector<std::string>{
                    "KAVRO: dry run: message D, column 13: warning: `c clears the player's screen",
                    "KAVRO: dry run: message D, column 19: warning: a lone backtick ends the message"}));
    }
    // Not even the missing Kavro3.dat and lognow.txt are created, which a real run would do.
    EXPECT_EQ(
        DirectoryBytes(),
        (Files{{"KAVRO.DAT", TextRecords(std::vector<std::string>(7, message), Layout::kLastEndsFile)}}));
    // Without --dry-run the same message is posted, and nothing is told.
    RunPosterAt(fake.console, clock, PosterOptions{.post = true});
    EXPECT_EQ(FileBytes("lognow.txt"), Entry(message));
  }
}

}  // namespace
