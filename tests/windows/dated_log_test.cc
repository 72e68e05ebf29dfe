// A start-up batch file's log of both streams (`KAVRO >>KAVRO.LOG 2>&1`)
// under Wine, on a clock set to a known moment: libfaketime, put in front
// of the test and of everything it starts by its CTest environment
// (tests/windows/CMakeLists.txt), starts each process's clock at
// 2026-03-14 06:00:00, UTC.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/records.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/skip.h"
#include "tests/support/windows/plain_output.h"
#include "tests/support/windows/program_runs.h"

namespace {

using namespace test_support;

// Each run's screen lines, then its last line with the local date and time
// of the run (within the run's first seconds): a post, then the failure's
// one line in the report's place; CR LF throughout, as Windows' text files
// end their lines; what the log held before kept.
TEST(DatedLogTest, ALogOfBothStreamsReadsAsAHistoryInCrLf) {
  if (std::getenv("FAKETIME") == nullptr) {
    SKIP_CASE("libfaketime was not found when the build was configured: no clock to set");
  }
  ScratchDir dir;
  SetFileBytes("KAVRO.DAT", TextRecords(std::vector<std::string>(7, "Big news"), Layout::kLastEndsFile));
  SetFileBytes("Kavro3.dat", ChanceRecord(1, Layout::kLastEndsFile));
  const AppendedLog log("2026-03-13 06:00:00 KAVRO: posted message C to lognow.txt in C:\\BBS\\LORD\r\n");
  const WindowsRun posted = log.Run(KAVRO_BINARY, "", dir.path());
  ASSERT_TRUE(posted.finished);
  EXPECT_EQ(posted.exitCode, 0u);
  SetFileBytes("KAVRO.DAT", DamagedTextRecord(200));
  const WindowsRun failed = log.Run(KAVRO_BINARY, "", dir.path());
  ASSERT_TRUE(failed.finished);
  EXPECT_EQ(failed.exitCode, 1u);

  const std::string text = log.Bytes();
  ASSERT_TRUE(text.starts_with(log.old())) << text;
  EXPECT_TRUE(AllLinesEndInCrLf(text)) << text;
  std::vector<std::string> lines = Lines(text.substr(log.old().size()));
  const std::string directory = Utf8(WindowsPath(dir.path()));
  std::vector<std::string> expected = PosterLines(true);
  expected.push_back("KAVRO: created lognow.txt and posted message ? to lognow.txt in " + directory);
  std::vector<std::string> failing = PosterLines(true);
  failing.resize(poster_test::HitLineRow());  // the messages are read after the hit line
  expected.insert(expected.end(), failing.begin(), failing.end());
  expected.push_back(
      "KAVRO: KAVRO.DAT: record 1 gives a length of 200, above 126: a damaged record - Bad record length in "
      "module KAVRO    at address XXXX:XXXX");
  ASSERT_EQ(lines.size(), expected.size()) << text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1));
    std::string line = lines[i];
    const bool last = expected[i].starts_with("KAVRO: ");
    if (last) {
      EXPECT_TRUE(line.starts_with("2026-03-14 06:00:0")) << line;
      line = WithoutAddress(line.substr(kLogDateLength));
      const std::size_t pick = expected[i].find('?');
      if (pick != std::string::npos && pick < line.size()) line[pick] = '?';
    }
    EXPECT_EQ(line, expected[i]);
  }
}

}  // namespace
