#include "common/files/os_errors.h"

#include <gtest/gtest.h>

namespace {

// The kind alone chooses the message, whatever the system's own code.
TEST(OsErrors, EachKindGivesItsMessageWhateverTheCode) {
  const struct {
    OsError::Kind kind;
    std::string_view message;
  } cases[] = {
      {OsError::Kind::kHeldElsewhere, "Permission denied"},
      {OsError::Kind::kNoRoomForEntry, "Too many files"},
      {OsError::Kind::kDiskFull, "Disk full"},
      {OsError::Kind::kOther, "Path/File access error"},
  };
  for (const auto& c : cases) {
    for (const int code : {0, 1, 28, 32, 112}) {
      SCOPED_TRACE(std::string(c.message) + ", code " + std::to_string(code));
      EXPECT_EQ(FailureMessage({code, c.kind, {}}), c.message);
    }
  }
}

}  // namespace
