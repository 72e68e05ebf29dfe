// The real programs under Wine as the unprivileged user nobody
// (tests/windows/as_nobody.sh), for what refuses every user but root: a
// read-only file.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/records.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/skip.h"
#include "tests/support/windows/console_run.h"
#include "tests/support/windows/plain_output.h"
#include "tests/support/windows/program_runs.h"

namespace {

using namespace test_support;
using namespace std::string_literals;

void MakeReadOnly(const wchar_t* name) { ASSERT_TRUE(::SetFileAttributesW(name, FILE_ATTRIBUTE_READONLY)); }

class ReadOnlyFileTest : public testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("KAVRO_UNPRIVILEGED") == nullptr) {
      SKIP_CASE("not run as an unprivileged user: only tests/windows/run.sh, as root, runs this as nobody");
    }
    dir_.emplace();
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
  EXPECT_TRUE(lines.back().starts_with("KAVRO: created lognow.txt and posted message ")) << lines.back();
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
  EXPECT_TRUE(run.errors.starts_with("KAVROCFG: Kavro3.dat: ")) << run.errors;
  EXPECT_NE(run.errors.find(" (opened for reading only) - "), std::string::npos) << run.errors;
  EXPECT_EQ(DirectoryBytes(), after);
  ExpectTheFailureInALog(KAVROCFG_BINARY, "", dir_->path(), run, "q\r\n5\r\nx\r\n");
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
  EXPECT_TRUE(run.errors.starts_with("KAVRO: lognow.txt: ")) << run.errors;
  EXPECT_EQ(DirectoryBytes(), before);
  ExpectTheFailureInALog(KAVRO_BINARY, "", dir_->path(), run);
  EXPECT_EQ(DirectoryBytes(), before);
}

// A failure whose report shows in the console, as the account that may
// not write the files: KAVRO with a read-only news file; KAVROCFG with
// data files it may only read, as an administrator's are to the board's
// account.
struct ConsoleFailure {
  const char* name;
  const char* module;
  const char* program;
  DirectorySnapshot files;
  std::vector<const wchar_t*> readOnly;
  std::string answers;  // typed, each line once its prompt shows
};

const ConsoleFailure kConsoleFailures[] = {
    {"KAVRO, a read-only news file",
     "KAVRO",
     KAVRO_BINARY,
     {{"KAVRO.DAT", kMessages},
      {"Kavro3.dat", ChanceRecord(1, Layout::kLastEndsFile)},
      {"lognow.txt", "Old news\r\n"}},
     {L"lognow.txt"},
     ""},
    {"KAVROCFG, data files it may only read",
     "KAVROCFG",
     KAVROCFG_BINARY,
     {{"KAVRO.DAT", kMessages},
      {"Kavro2.Dat", TextRecord("JUICY!!")},
      {"Kavro3.dat", ChanceRecord(1, Layout::kLastEndsFile)},
      {"Kavro4.dat", TextRecord("Sysop")}},
     {L"KAVRO.DAT", L"Kavro2.Dat", L"Kavro3.dat", L"Kavro4.dat"},
     "a\r\nHello\r\n"},
};
void PrintTo(const ConsoleFailure& c, std::ostream* os) { *os << c.name; }

// The program in the console, its answers typed, up to its report's
// prompt for a key.
void StartTheFailure(const ConsoleFailure& c, ConsoleRun& run) {
  if (!c.answers.empty()) {
    ASSERT_TRUE(run.WaitForText("Z) Enter your Name."));
    run.Type("a\r");
    ASSERT_TRUE(run.WaitForText("Enter new Message now!"));
    run.Type("Hello\r");
  }
  ASSERT_TRUE(run.WaitForText("Hit any key to return to system"));
}

// The failure's files in the current directory.
void MakeTheFiles(const ConsoleFailure& c) {
  for (const auto& [name, bytes] : c.files) SetFileBytes(name, bytes);
  for (const wchar_t* name : c.readOnly) MakeReadOnly(name);
}

// In the console: the report as the system draws it, and on the row under
// it the file and why, in the words of standard error's line without the
// program's name; then the wait for a key, which ends the run with status 1.
TEST_F(ReadOnlyFileTest, TheConsoleShowsTheCauseUnderTheReport) {
  for (const ConsoleFailure& c : kConsoleFailures) {
    SCOPED_TRACE(c.name);
    ScratchDir game;
    ASSERT_NO_FATAL_FAILURE(MakeTheFiles(c));
    // The cause as standard error's line gives it, after the program's name.
    const WindowsRun apart = RunRedirected(c.program, game.path(), c.answers);
    ASSERT_EQ(apart.exitCode, 1u) << apart.output;
    const std::size_t name = apart.errors.find(": ");
    const std::size_t report = apart.errors.find(" - Path/File access error in module ");
    ASSERT_TRUE(name != std::string::npos && report != std::string::npos) << apart.errors;
    const std::string cause = apart.errors.substr(name + 2, report - name - 2);

    ConsoleRun run(c.program, game.path());
    ASSERT_NO_FATAL_FAILURE(StartTheFailure(c, run));
    int row = 1;
    while (row < kScreenRows && !run.Row(row).starts_with("Path/File access error in module ")) ++row;
    ASSERT_LT(row, kScreenRows) << "no report";
    EXPECT_EQ(run.Row(row + 1), cause);
    EXPECT_EQ(run.Row(row + 2), "");
    EXPECT_EQ(run.Row(row + 3), "Hit any key to return to system");
    std::this_thread::sleep_for(std::chrono::milliseconds(700));  // past the report's short pause
    run.Press(VK_SPACE, 0, L' ');
    ASSERT_TRUE(run.WaitForExit());
    EXPECT_EQ(run.ExitCode(), 1u);
    EXPECT_EQ(DirectoryBytes(), c.files);
  }
}

// A board started at boot with nobody at the console: KAVRO's report waits
// for a key for no longer than its half minute, then the run ends with
// status 1 and the console as it was, so that the start-up script's next
// line runs. KAVROCFG, which a person is using, waits for its key whatever
// the time. On the real clock: each program a case of its own, so that
// the two half minutes pass side by side.
class ReportKeyWaitTest : public ReadOnlyFileTest, public testing::WithParamInterface<ConsoleFailure> {};

TEST_P(ReportKeyWaitTest, OnlyThePostersEndsByItselfAfterItsBound) {
  using namespace std::chrono_literals;
  constexpr auto kBound = 30s;
  const ConsoleFailure& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(MakeTheFiles(c));
  ConsoleRun run(c.program, dir_->path());
  ASSERT_NO_FATAL_FAILURE(StartTheFailure(c, run));
  const auto asked = std::chrono::steady_clock::now();
  if (std::string_view(c.program) == KAVRO_BINARY) {
    ASSERT_TRUE(run.WaitForExit(kBound + 15s)) << "still waiting a quarter minute past its bound";
    // The prompt was there a poll before it was seen.
    EXPECT_GE(std::chrono::steady_clock::now() - asked, kBound - 2s) << "ended without waiting its bound";
  } else {
    EXPECT_FALSE(run.WaitForExit(kBound + 5s)) << "KAVROCFG gave up its wait for a key";
    run.Press(VK_SPACE, 0, L' ');
    ASSERT_TRUE(run.WaitForExit()) << "the key did not end the wait";
  }
  EXPECT_EQ(run.ExitCode(), 1u);
  EXPECT_EQ(Describe(run.StateNow()), Describe(run.StateBefore())) << "the console as it was found";
  EXPECT_EQ(DirectoryBytes(), c.files);
}

INSTANTIATE_TEST_SUITE_P(Programs, ReportKeyWaitTest, testing::ValuesIn(kConsoleFailures),
                         [](const testing::TestParamInfo<ConsoleFailure>& info) {
                           return info.param.module;
                         });

}  // namespace
