#include "poster/news_preview.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/expected_preview.h"
#include "tests/support/failures.h"
#include "tests/support/fake_console_io.h"
#include "tests/support/file_bytes.h"
#include "tests/support/records.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/screen_matchers.h"

namespace {

using test_support::ChanceRecord;
using test_support::DirectoryBytes;
using test_support::FailsWith;
using test_support::Layout;
using test_support::ScratchDir;
using test_support::SetFileBytes;
using test_support::TextRecords;
using Files = std::map<std::string, std::string>;

std::vector<std::string> LogLines(const TextConsole& console) {
  std::vector<std::string> lines;
  for (const TextConsole::LogLine& line : console.linesBelowTheScreen()) lines.push_back(line.cp437);
  return lines;
}

// The separator line as the game shows it after a message that leaves the
// colours at light grey on black: "`." as it stands (no code the game
// documents), 29 blanks, then the dashes in the colours of their codes.
void PutSeparator(Painter& p, int row) {
  p.Put(row, 1, "`.", 7);
  const std::string dashes = "- -=-=\xE9=-=- -";
  const TextColor colours[] = {2, 2, 1, 9, 3, 11, 15, 11, 3, 9, 1, 1, 2};
  for (std::size_t i = 0; i < dashes.size(); ++i)
    p.Put(row, 32 + static_cast<int>(i), dashes.substr(i, 1), colours[i]);
}

// Every code of the game's table in a message, each in the colour the
// game's documentation gives it: the sixteen foregrounds, the eight
// backgrounds, the screen's clearing (not obeyed), and codes it does not
// know (shown as typed); then the warnings.
TEST(Preview, ShowsEveryCodeInTheGamesColoursCellByCell) {
  ScratchDir dir;
  SetFileBytes("KAVRO.DAT", TextRecords(preview_test::EveryCodeMessages(), Layout::kLastEndsFile));
  FakeConsole fake;
  RunPreview(fake.console);
  EXPECT_TRUE(SameScreen(fake.console.screen(), preview_test::ExpectedPreview()));
  EXPECT_EQ(fake.console.cursor().row, preview_test::LastPreviewRow() + 1);
  EXPECT_EQ(fake.console.cursor().column, 1);
  EXPECT_EQ(LogLines(fake.console), preview_test::PreviewWarnings());
}

// Those named, in the order named.
TEST(Preview, TheMessagesNamed) {
  ScratchDir dir;
  SetFileBytes("KAVRO.DAT", TextRecords(preview_test::EveryCodeMessages(), Layout::kLastEndsFile));
  FakeConsole fake;
  RunPreview(fake.console, "DA");
  const Screen all = preview_test::ExpectedPreview();
  Screen want;
  for (int c = 1; c <= kScreenColumns; ++c) {
    for (int r = 1; r <= 2; ++r) {
      want.At(r, c) = all.At(6 + r, c);  // D's rows
      want.At(2 + r, c) = all.At(r, c);  // then A's
    }
  }
  EXPECT_TRUE(SameScreen(fake.console.screen(), want));
  EXPECT_EQ(LogLines(fake.console),
            (std::vector<std::string>{preview_test::PreviewWarnings()[0], preview_test::PreviewWarnings()[1],
                                      "KAVRO: preview of messages D and A: 2 warnings"}));
}

TEST(Preview, AllSevenInTheirOrderAWideLineWrappingAtColumn80) {
  ScratchDir dir;
  std::vector<std::string> messages(7);
  messages[2] = std::string(100, 'w');
  SetFileBytes("KAVRO.DAT", TextRecords(messages, Layout::kLastEndsFile));
  FakeConsole fake;
  RunPreview(fake.console);
  Painter want;
  int row = 1;
  for (int k = 0; k < 7; ++k) {
    if (k == 2) {
      want.Put(row++, 3, std::string(78, 'w'), 7);
      want.Put(row++, 1, std::string(22, 'w'), 7);
    } else {
      ++row;  // two spaces
    }
    PutSeparator(want, row++);
  }
  EXPECT_TRUE(SameScreen(fake.console.screen(), want.screen));
  const std::vector<std::string> lines = LogLines(fake.console);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[2], "KAVRO: message C, column 81: warning: 102 columns wide, the game wraps at 80");
  EXPECT_EQ(lines[0], "KAVRO: message A: warning: the message is empty");
  EXPECT_EQ(lines.back(), "KAVRO: preview of messages A to G: 7 warnings");
}

TEST(Preview, OneMessageWithoutWarnings) {
  ScratchDir dir;
  SetFileBytes("KAVRO.DAT", TextRecords(std::vector<std::string>(7, "`2All is well"), Layout::kLastEndsFile));
  FakeConsole fake;
  RunPreview(fake.console, "G");
  EXPECT_EQ(fake.console.screen().RowText(1).substr(0, 13), "  All is well");
  EXPECT_EQ(fake.console.screen().At(1, 3).color, 2);
  EXPECT_EQ(LogLines(fake.console), (std::vector<std::string>{"KAVRO: preview of message G: no warnings"}));
}

// The data files are only looked at: nothing is created where they are
// missing, nothing changes where they are, the news file included.
TEST(Preview, ChangesNothing) {
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full ? "a game's directory" : "an empty directory");
    ScratchDir dir;
    if (full) {
      SetFileBytes("KAVRO.DAT", TextRecords(std::vector<std::string>(7, "News"), Layout::kLastEndsFile));
      SetFileBytes("Kavro3.dat", ChanceRecord(2, Layout::kLastEndsFile));
      SetFileBytes("lognow.txt", "Old news\r\n\x1A");
    }
    const Files before = DirectoryBytes();
    FakeConsole fake;
    RunPreview(fake.console);
    EXPECT_EQ(DirectoryBytes(), before);
    EXPECT_EQ(fake.console.screen().RowText(1).substr(0, 6), full ? "  News" : "      ");
  }
}

TEST(Preview, ADamagedMessageEndsItWithTheFailure) {
  ScratchDir dir;
  std::string messages = TextRecords(std::vector<std::string>(7, "News"), Layout::kLastEndsFile);
  messages[3 * 128] = static_cast<char>(200);
  SetFileBytes("KAVRO.DAT", messages);
  FakeConsole fake;
  EXPECT_THAT([&] { RunPreview(fake.console, "A"); }, FailsWith("Bad record length"));
}

}  // namespace
