// The real programs under Wine on a disk that is really full (a small tmpfs
// the Wine server sees, tests/windows/on_small_disk.sh): the exact reports,
// and every file as it was.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/support/file_bytes.h"
#include "tests/support/records.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/skip.h"
#include "tests/support/windows/full_disk.h"
#include "tests/support/windows/plain_output.h"
#include "tests/support/windows/program_runs.h"

namespace {

using namespace test_support;
using namespace std::string_literals;

class FullDiskTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!OnSmallDisk(&why)) SKIP_CASE(why);
    dir_.emplace();
  }
  // The game directory's files, the fillers left out.
  static DirectorySnapshot GameFiles() {
    DirectorySnapshot files = DirectoryBytes();
    for (auto it = files.begin(); it != files.end();) {
      it = it->first.starts_with("fill") ? files.erase(it) : std::next(it);
    }
    return files;
  }
  std::optional<ScratchDir> dir_;
};

const std::string kMessages = TextRecords(std::vector<std::string>(7, "Big news"), Layout::kLastEndsFile);

// A message needs a new block of KAVRO.DAT: refused whole. The chance's
// record lies in a block its file already has: stored.
TEST_F(FullDiskTest, KavrocfgStoresWhatFitsAndReportsAFullDiskForTheRest) {
  const DirectorySnapshot before = {{"KAVRO.DAT", ""},
                                    {"Kavro2.Dat", TextRecord("JUICY!!")},
                                    {"Kavro3.dat", ChanceRecord(10, Layout::kLastEndsFile)},
                                    {"Kavro4.dat", ""}};
  for (const auto& [name, bytes] : before) SetFileBytes(name, bytes);
  FillUp();

  WindowsRun run = RunRedirected(KAVROCFG_BINARY, dir_->path(), "q\r\n2.5\r\nx\r\n");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_EQ(SplitReport(run.output).report, "") << run.output;
  DirectorySnapshot after = before;
  after["Kavro3.dat"] = ChanceRecord(2.5f, Layout::kLastEndsFile);
  EXPECT_EQ(GameFiles(), after);

  run = RunRedirected(KAVROCFG_BINARY, dir_->path(), "a\r\nHello\r\nx\r\n");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 1u);
  EXPECT_EQ(SplitReport(run.output).report, "\r\nDisk full in module KAVROCFG at address XXXX:XXXX\r\n")
      << run.output;
  EXPECT_EQ(GameFiles(), after);
  // A log off the full disk, as a batch file may keep one.
  ExpectTheFailureInALog(KAVROCFG_BINARY, "", dir_->path(), run, "a\r\nHello\r\nx\r\n");
  EXPECT_EQ(GameFiles(), after);
}

// The entry runs from the last block of lognow.txt into one the disk does
// not have: the room is asked for before the write (where the file system
// reserves none, as Wine's, the volume's free space is), so nothing of it
// is written, the end-of-file mark kept; the same at the end of a file
// without a mark, where the entry is appended. (Nothing written is ever
// taken back: another program may have appended behind it.)
TEST_F(FullDiskTest, AnEntryThatRunsIntoANewBlockIsRefusedWhole) {
  for (const bool marked : {true, false}) {
    SCOPED_TRACE(marked ? "over the mark" : "appended");
    const std::string news = std::string(4049, 'n') + (marked ? "\x1A"s : "\n"s);
    const DirectorySnapshot before = {{"KAVRO.DAT", kMessages},
                                      {"Kavro3.dat", ChanceRecord(1, Layout::kLastEndsFile)},
                                      {"lognow.txt", news}};
    for (const auto& [name, bytes] : before) SetFileBytes(name, bytes);
    FillUp();
    const WindowsRun run = RunRedirected(KAVRO_BINARY, dir_->path(), "");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1u);
    const PlainReport report = SplitReport(run.output);
    std::vector<std::string> shown = PosterLines(true);
    shown.resize(poster_test::HitLineRow());
    EXPECT_EQ(report.screen, shown);
    EXPECT_EQ(report.report, "\r\nDisk full in module KAVRO    at address XXXX:XXXX\r\n");
    EXPECT_EQ(GameFiles(), before);
    ExpectTheFailureInALog(KAVRO_BINARY, "", dir_->path(), run);
    EXPECT_EQ(GameFiles(), before);
    ::DeleteFileW(L"filler");
  }
}

// A log on a disk that is full: the run's own work is done (the entry goes
// into a block the news file already has), but its lines cannot be written,
// so the run is a failure all the same, with nowhere left to say so.
TEST_F(FullDiskTest, OutputIntoALogOnAFullDiskIsAFailureOnceThePostIsMade) {
  const DirectorySnapshot before = {{"KAVRO.DAT", kMessages},
                                    {"Kavro3.dat", ChanceRecord(1, Layout::kLastEndsFile)},
                                    {"lognow.txt", "old news\r\n"}};
  for (const auto& [name, bytes] : before) SetFileBytes(name, bytes);
  FillUp();
  const WindowsRun run = RunRedirected(KAVRO_BINARY, dir_->path(), "", Redirection::kOneLog);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 1u);
  EXPECT_EQ(run.output, "");
  DirectorySnapshot after = before;
  after["lognow.txt"] += Entry("Big news");
  EXPECT_EQ(GameFiles(), after);
  ::DeleteFileW(L"filler");
}

// No free entry in the disk's table of files for a missing data file.
TEST_F(FullDiskTest, AMissingFileThatCannotBeMadeIsTooManyFiles) {
  FillFileTable();
  const DirectorySnapshot before = DirectoryBytes();
  const WindowsRun run = RunRedirected(KAVRO_BINARY, dir_->path(), "");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 1u);
  EXPECT_EQ(WithoutAddress(run.output), "\r\nToo many files in module KAVRO    at address XXXX:XXXX\r\n");
  // The folder is what to fix: it is named, with the file it could not
  // take.
  EXPECT_TRUE(run.errors.starts_with("KAVRO: " + std::filesystem::current_path().string() + ": "))
      << run.errors;
  EXPECT_NE(run.errors.find(" (cannot make KAVRO.DAT there) - Too many files"), std::string::npos)
      << run.errors;
  EXPECT_EQ(DirectoryBytes(), before);
  ExpectTheFailureInALog(KAVRO_BINARY, "", dir_->path(), run);
  EXPECT_EQ(DirectoryBytes(), before);
}

}  // namespace
