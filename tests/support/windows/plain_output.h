#ifndef KAVRO_TESTS_SUPPORT_WINDOWS_PLAIN_OUTPUT_H_
#define KAVRO_TESTS_SUPPORT_WINDOWS_PLAIN_OUTPUT_H_

// What the Windows programs write to a redirected standard output, as the
// tests of the real programs read it: plain lines, the poster's screen,
// the failure report at the end.

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/expected_poster.h"
#include "tests/support/failures.h"
#include "tests/support/log_dates.h"
#include "tests/support/windows/program_runs.h"

namespace test_support {

// The lines of plain output, without line ends and trailing blanks.
inline std::vector<std::string> Lines(std::string_view output) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    std::string line(output.substr(start, end - start));
    line.erase(line.find_last_not_of(" \r") + 1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The poster's screen as plain lines, up to its draw of 1 or on to a hit's.
inline std::vector<std::string> PosterLines(bool hit) { return poster_test::PosterLines(" 1 ", hit); }

// The output split at the failure report, which stands last: the screen's
// lines before it, and the report with its address as XXXX:XXXX (empty
// when the output ends in no report).
struct PlainReport {
  std::vector<std::string> screen;
  std::string report;
};
inline PlainReport SplitReport(const std::string& output) {
  const std::string marker = " in module ";
  const std::size_t in = output.rfind(marker);
  const std::size_t at = in == std::string::npos ? std::string::npos : output.rfind("\r\n", in);
  if (at == std::string::npos) return {Lines(output), ""};
  return {Lines(output.substr(0, at)), WithoutAddress(output.substr(at))};
}

// Whether every line of the text ends in CR LF, Windows' line end: no LF
// without its CR, no CR without its LF, the last line ended too.
inline bool AllLinesEndInCrLf(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
    if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) return false;
  }
  return text.empty() || text.ends_with("\r\n");
}

// A log of both streams (`>>KAVRO.LOG 2>&1`) once a failing run was
// appended to it: what it held before, kept; then the run's lines, every
// one ended in CR LF, the report's message once, and last the failure's
// one line as standard error alone gets it (`line`, its address as
// XXXX:XXXX, without its line end), after the local date and time, which
// lies between `from` and `to` (LogDateOf).
inline testing::AssertionResult EndsWithTheDatedFailure(const std::string& log, std::string_view old,
                                                        const std::string& line, const std::string& from,
                                                        const std::string& to) {
  if (!log.starts_with(old)) return testing::AssertionFailure() << "the old lines are gone:\n" << log;
  const std::string added = log.substr(old.size());
  if (!AllLinesEndInCrLf(added)) return testing::AssertionFailure() << "not CR LF throughout:\n" << added;
  const std::size_t start = added.rfind("\r\n", added.size() - 3);
  const std::string last = added.substr(start == std::string::npos ? 0 : start + 2);
  const std::string date = last.substr(0, kLogDateLength);
  if (!BeginsWithLogDate(last) || date < from || date > to) {
    return testing::AssertionFailure() << "not dated between " << from << "and " << to << ":\n" << last;
  }
  if (WithoutAddress(last.substr(kLogDateLength)) != line + "\r\n") {
    return testing::AssertionFailure() << "the last line is not\n  " << line << "\nbut\n  " << last;
  }
  const std::string marker = " in module ";
  if (added.find(marker) != added.rfind(marker)) {
    return testing::AssertionFailure() << "the report stands there more than once:\n" << added;
  }
  return testing::AssertionSuccess();
}

// The failing run of the program again, in the same state and with the
// same answers, by cmd with both streams appended to a log that holds a
// line of an earlier run, as
// a start-up batch file keeps one (`KAVRO >>KAVRO.LOG 2>&1`): status 1 as
// before, and the log ends with the one line that standard error alone got
// (`apart`'s), dated, once.
inline void ExpectTheFailureInALog(std::string_view program, std::string_view arguments,
                                   const std::string& directory, const WindowsRun& apart,
                                   std::string_view input = "") {
  SCOPED_TRACE("both streams appended to a log");
  const AppendedLog log("2026-01-01 06:00:00 KAVRO: posted message A to lognow.txt in C:\\BBS\\LORD\r\n");
  const std::string from = LogDateOf(std::time(nullptr));
  const WindowsRun logged = log.Run(program, arguments, directory, input);
  const std::string to = LogDateOf(std::time(nullptr));
  ASSERT_TRUE(logged.finished);
  EXPECT_EQ(logged.exitCode, 1u);
  ASSERT_TRUE(apart.errors.ends_with("\r\n")) << apart.errors;
  const std::string line = WithoutAddress(apart.errors.substr(0, apart.errors.size() - 2));
  EXPECT_TRUE(EndsWithTheDatedFailure(log.Bytes(), log.old(), line, from, to));
}

}  // namespace test_support

#endif  // KAVRO_TESTS_SUPPORT_WINDOWS_PLAIN_OUTPUT_H_
