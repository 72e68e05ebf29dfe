#ifndef KAVRO_TESTS_SUPPORT_WINDOWS_PLAIN_OUTPUT_H_
#define KAVRO_TESTS_SUPPORT_WINDOWS_PLAIN_OUTPUT_H_

// What the Windows programs write to a redirected standard output, as the
// tests of the real programs read it: plain lines, the poster's screen,
// the failure report at the end.

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/expected_poster.h"
#include "tests/support/failures.h"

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

}  // namespace test_support

#endif  // KAVRO_TESTS_SUPPORT_WINDOWS_PLAIN_OUTPUT_H_
