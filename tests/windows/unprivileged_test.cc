// The real programs under Wine as the unprivileged user nobody
// (tests/windows/as_nobody.sh), for what refuses every user but root: a
// read-only file.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "tests/support/file_bytes.h"
#include "tests/support/records.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/skip.h"
#include "tests/support/windows/plain_output.h"
#include "tests/support/windows/program_runs.h"

namespace {

using namespace test_support;
using namespace std::string_literals;

class ReadOnlyFileTest : public testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("KAVRO_UNPRIVILEGED") == nullptr) {
      SKIP_CASE("not run as an unprivileged user: only tests/windows/run.sh, as root, runs this as nobody");
    }
    dir_.emplace();
  }
  static void MakeReadOnly(const wchar_t* name) {
    ASSERT_TRUE(::SetFileAttributesW(name, FILE_ATTRIBUTE_READONLY));
  }
  std::optional<ScratchDir> dir_;
};

const std::string kMessages = TextRecords(std::vector<std::string>(7, "Big news"), Layout::kLastEndsFile);

// Read-only data files open for reading: the poster reads them and posts,
// and the configuration program's first change is refused.
TEST_F(ReadOnlyFileTest, DataFilesAreReadAndTheFirstChangeIsRefused) {
  const DirectorySnapshot before = {{"KAVRO.DAT", kMessages},
                                    {"Kavro2.Dat", TextRecord("JUICY!!")},
                                    {"Kavro3.dat", ChanceRecord(1, Layout::kLastEndsFile)},
                                    {"Kavro4.dat", TextRecord("Sysop")}};
  for (const auto& [name, bytes] : before) SetFileBytes(name, bytes);
  for (const wchar_t* name : {L"KAVRO.DAT", L"Kavro2.Dat", L"Kavro3.dat", L"Kavro4.dat"}) MakeReadOnly(name);

  WindowsRun run = RunRedirected(KAVRO_BINARY, dir_->path(), "");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0u);
  std::vector<std::string> lines = Lines(run.output);
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back().starts_with("KAVRO: posted message ")) << lines.back();
  lines.pop_back();
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back().starts_with("KAVRO: created lognow.txt in ")) << lines.back();
  lines.pop_back();
  EXPECT_EQ(lines, PosterLines(true));
  DirectorySnapshot after = before;
  after["lognow.txt"] = Entry("Big news");
  EXPECT_EQ(DirectoryBytes(), after);

  run = RunRedirected(KAVROCFG_BINARY, dir_->path(), "q\r\n5\r\nx\r\n");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 1u);
  EXPECT_EQ(SplitReport(run.output).report,
            "\r\nPath/File access error in module KAVROCFG at address XXXX:XXXX\r\n")
      << run.output;
  EXPECT_EQ(DirectoryBytes(), after);
}

// A folder that takes no new file: the poster cannot make its data files
// there, and its dry run, which makes nothing, is refused all the same, as
// the run would be; nothing is made.
TEST_F(ReadOnlyFileTest, AFolderThatTakesNoNewFileRefusesTheDryRunAsTheRun) {
  // Root's, made by tests/windows/run.sh: nobody may only read it.
  const char* folder = std::getenv("KAVRO_READ_ONLY_FOLDER");
  if (folder == nullptr || std::string(folder) == "Z:")
    SKIP_CASE("no folder of root's: run by tests/windows/run.sh");
  const auto inFolder = [&] {
    DirectorySnapshot files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      files[entry.path().filename().string()];
    return files;
  };
  for (const char* arguments : {"", "--dry-run"}) {
    SCOPED_TRACE(arguments);
    const WindowsRun run = RunRedirectedWith(KAVRO_BINARY, arguments, folder, "");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1u) << run.output << run.errors;
    EXPECT_EQ(SplitReport(run.output).report,
              "\r\nPath/File access error in module KAVRO    at address XXXX:XXXX\r\n");
    EXPECT_NE(run.errors.find("(cannot make KAVRO.DAT there) - Path/File access error"), std::string::npos)
        << run.errors;
    EXPECT_EQ(inFolder(), DirectorySnapshot{});
  }
}

// A read-only news file is no news file: the run ends before the draw.
TEST_F(ReadOnlyFileTest, AReadOnlyNewsFileEndsThePosterBeforeTheDraw) {
  const DirectorySnapshot before = {{"KAVRO.DAT", kMessages},
                                    {"Kavro3.dat", ChanceRecord(1, Layout::kLastEndsFile)},
                                    {"lognow.txt", "Old news\r\n\x1A"}};
  for (const auto& [name, bytes] : before) SetFileBytes(name, bytes);
  MakeReadOnly(L"lognow.txt");
  const WindowsRun run = RunRedirected(KAVRO_BINARY, dir_->path(), "");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 1u);
  const PlainReport report = SplitReport(run.output);
  std::vector<std::string> shown = PosterLines(false);
  shown.pop_back();  // the number is drawn after the news file is open
  EXPECT_EQ(report.screen, shown);
  EXPECT_EQ(report.report, "\r\nPath/File access error in module KAVRO    at address XXXX:XXXX\r\n");
  EXPECT_EQ(DirectoryBytes(), before);
}

}  // namespace
