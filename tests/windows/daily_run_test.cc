// The daily run's batch file as the ZIP ships it (KAVRODAY.BAT), run by cmd
// under Wine with the command line of the task that KAVRODAY.PS1
// registers, its folder put in as its comments say.

#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <optional>
#include <string>

#include "tests/support/file_bytes.h"
#include "tests/support/records.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/windows/program_runs.h"

namespace {

using namespace test_support;
using Files = std::map<std::string, std::string>;

// The batch file for the folder, as a sysop edits it.
std::string BatchFor(const std::string& folder) {
  std::string batch = FileBytes(KAVRO_DAILY_BATCH_FILE).value_or("");
  const std::string placeholder = "C:\\BBS\\LORD";
  for (std::size_t at = batch.find(placeholder); at != std::string::npos;
       at = batch.find(placeholder, at + folder.size())) {
    batch.replace(at, placeholder.size(), folder);
  }
  return batch;
}

// The task's command line: cmd.exe /c ""FOLDER\KAVRODAY.BAT"", with no
// console and both streams on NUL, started elsewhere.
WindowsRun RunTask(const std::string& batchFolder) {
  return RunRedirectedWith("C:/windows/system32/cmd.exe", "/c \"\"" + batchFolder + "\\KAVRODAY.BAT\"\"",
                           "C:/", "", Redirection::kNul);
}

// Shipped with CR LF line ends, in a folder whose name has spaces and
// parentheses: each run posts into the folder's lognow.txt, and KAVRO.LOG
// there keeps each run's lines, the outcome last.
TEST(DailyRunTest, TheBatchFilePostsAndLogsEachRun) {
  ScratchDir dir;
  ASSERT_TRUE(::CreateDirectoryW(L"LORD (x86) news", nullptr));
  const std::string folder = Utf8(WindowsPath(dir.path())) + "\\LORD (x86) news";
  const std::string batch = BatchFor(folder);
  ASSERT_NE(batch.find("\r\n"), std::string::npos) << "the shipped file, with its CR LF line ends";
  ASSERT_TRUE(::SetCurrentDirectoryW(L"LORD (x86) news"));
  ASSERT_TRUE(::CopyFileW(WindowsPath(KAVRO_BINARY).c_str(), L"KAVRO.EXE", TRUE));
  SetFileBytes("KAVRODAY.BAT", batch);
  const std::string messages = TextRecords(std::vector<std::string>(7, "Big news"), Layout::kLastEndsFile);
  SetFileBytes("KAVRO.DAT", messages);
  SetFileBytes("Kavro3.dat", ChanceRecord(1, Layout::kLastEndsFile));

  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    const WindowsRun task = RunTask(folder);
    ASSERT_TRUE(task.finished);
    EXPECT_EQ(task.exitCode, 0u);
  }
  EXPECT_EQ(FileBytes("lognow.txt"), Entry("Big news") + Entry("Big news"));
  const std::string log = FileBytes("KAVRO.LOG").value_or("");
  std::size_t outcomes = 0;
  // The first run makes lognow.txt, and its line says so first.
  for (std::size_t at = log.find("posted message "); at != std::string::npos;
       at = log.find("posted message ", at + 1)) {
    ++outcomes;
    const std::size_t end = log.find('\n', at);
    EXPECT_NE(log.substr(at, end - at).find(" to lognow.txt in " + folder), std::string::npos) << log;
  }
  EXPECT_EQ(outcomes, 2u) << log;
  ASSERT_TRUE(::SetCurrentDirectoryW(L".."));
}

// A folder that is not there (the placeholder left, a typing error): the
// run ends with status 1, KAVRO is not started, and the log beside the
// batch file says which folder it could not change into.
TEST(DailyRunTest, AFolderThatIsNotThereEndsWithStatus1AndALineInTheLog) {
  ScratchDir dir;
  const std::string here = Utf8(WindowsPath(dir.path()));
  const std::string missing = here + "\\No LORD here";
  SetFileBytes("KAVRODAY.BAT", BatchFor(missing));
  const WindowsRun task = RunTask(here);
  ASSERT_TRUE(task.finished);
  EXPECT_EQ(task.exitCode, 1u);
  const std::string log = FileBytes("KAVRO.LOG").value_or("");
  EXPECT_NE(log.find(" KAVRODAY: cannot change into " + missing + " \r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find('\n'), log.size() - 1) << "one line: " << log;
  EXPECT_EQ(DirectoryBytes().size(), 2u) << "the batch file and its log, nothing else";
}

}  // namespace
