#include "common/files/os_errors.h"

std::string_view FailureMessage(const OsError& error) {
  switch (error.kind) {
    case OsError::Kind::kHeldElsewhere:
      return "Permission denied";
    case OsError::Kind::kNoRoomForEntry:
      return "Too many files";
    case OsError::Kind::kDiskFull:
      return "Disk full";
    case OsError::Kind::kOther:
      break;
  }
  return "Path/File access error";
}

FailureCause CauseOf(std::string_view fileName, const OsError& error) {
  return FailureCause{std::string(fileName), SystemReason(error), error.rule};
}
