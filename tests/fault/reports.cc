#include "tests/fault/reports.h"

#include "tests/support/failures.h"
#include "tests/support/log_dates.h"

namespace {

std::string ReportOpening(const std::string& message, Program program) {
  return message + " in module " + ModuleName(program) + " at address ";
}

}  // namespace

testing::AssertionResult EndsWithReport(const std::string& output, const std::string& message,
                                        Program program) {
  const std::string opening = "\n" + ReportOpening(message, program);
  const size_t at = output.rfind(opening);
  if (at == std::string::npos || output.size() != at + opening.size() + 10) {
    return testing::AssertionFailure() << "no report \"" << message << "\" at the end of:\n" << output;
  }
  if (!test_support::IsReportAddress(output.substr(at + opening.size(), 9)) || output.back() != '\n') {
    return testing::AssertionFailure() << "malformed report at the end of:\n" << output;
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult EndsWithCauseLine(const std::string& text, Program program, const char* cause,
                                           const std::string& message, bool dated) {
  if (text.empty() || text.back() != '\n')
    return testing::AssertionFailure() << "no line at the end of:\n" << text;
  const size_t start = text.rfind('\n', text.size() - 2) + 1;  // npos + 1 is 0
  std::string line = text.substr(start);
  if (dated != test_support::BeginsWithLogDate(line)) {
    return testing::AssertionFailure() << (dated ? "no date" : "a date") << " before the last line of:\n"
                                       << text;
  }
  if (dated) line.erase(0, test_support::kLogDateLength);
  std::string name = ModuleName(program);
  name.erase(name.find_last_not_of(' ') + 1);
  const std::string opening =
      name + ": " + (cause != nullptr ? std::string(cause) + " - " : "") + ReportOpening(message, program);
  if (!line.starts_with(opening) || line.size() != opening.size() + 10 ||
      !test_support::IsReportAddress(line.substr(opening.size(), 9))) {
    return testing::AssertionFailure()
           << "the last line is not\n  " << opening << "XXXX:XXXX\nbut\n  " << line;
  }
  return testing::AssertionSuccess();
}

int ReportsIn(const std::string& text, const std::string& message, Program program) {
  const std::string opening = ReportOpening(message, program);
  int count = 0;
  for (size_t at = text.find(opening); at != std::string::npos; at = text.find(opening, at + 1)) ++count;
  return count;
}
