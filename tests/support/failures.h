#ifndef KAVRO_TESTS_SUPPORT_FAILURES_H_
#define KAVRO_TESTS_SUPPORT_FAILURES_H_

// Failures as tests see them: the Failure that work ends with, a matcher
// for it, and the report's address form.

#include <gmock/gmock.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/files/fatal_error.h"

namespace test_support {

// The Failure that work ends with; nullopt when it ends without one.
inline std::optional<Failure> FailureOf(const std::function<void()>& work) {
  try {
    work();
  } catch (const Failure& failure) {
    return failure;
  }
  return std::nullopt;
}

// The message of the Failure that work ends with, or "<no failure>": for
// work done in a child, which hands back text.
inline std::string FailureMessageOf(const std::function<void()>& work) {
  const std::optional<Failure> failure = FailureOf(work);
  return failure ? failure->message : "<no failure>";
}

// A failure report with its address replaced by "XXXX:XXXX", to compare
// where the address itself is not the point.
inline std::string WithoutAddress(std::string report) {
  const std::string marker = " at address ";
  const auto at = report.find(marker);
  if (at != std::string::npos && report.size() >= at + marker.size() + 9) {
    report.replace(at + marker.size(), 9, "XXXX:XXXX");
  }
  return report;
}

// The failure report's address: four upper-case hex digits, ':', four more.
inline bool IsReportAddress(std::string_view text) {
  if (text.size() != 9 || text[4] != ':') return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i != 4 && !((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'A' && text[i] <= 'F'))) return false;
  }
  return true;
}

// Matches a call that ends with a Failure of this message, at an address
// of the report's form:
//   EXPECT_THAT([&] { file.ReadTextRecord(1); }, FailsWith("Bad record length"));
inline auto FailsWith(const std::string& message) {
  return testing::Throws<Failure>(
      testing::AllOf(testing::Field("message", &Failure::message, message),
                     testing::Field("address", &Failure::address, testing::Truly(IsReportAddress))));
}
// The same at this address.
inline auto FailsWith(const std::string& message, const std::string& address) {
  return testing::Throws<Failure>(testing::AllOf(testing::Field("message", &Failure::message, message),
                                                 testing::Field("address", &Failure::address, address)));
}

}  // namespace test_support

#endif  // KAVRO_TESTS_SUPPORT_FAILURES_H_
