#include "common/files/windows/error_kinds.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "common/files/os_errors.h"

namespace {

constexpr std::string_view kDenied = "Permission denied";
constexpr std::string_view kAccess = "Path/File access error";
constexpr std::string_view kTooMany = "Too many files";
constexpr std::string_view kFull = "Disk full";

// Each Windows code, through its kind, to the message of each operation;
// the code is handed on as it is.
TEST(Win32ErrorKinds, EachReasonGivesItsMessage) {
  const struct {
    Win32Error error;
    std::string_view open, read, write;
  } cases[] = {
      {ERROR_SHARING_VIOLATION, kDenied, kDenied, kDenied},
      {ERROR_LOCK_VIOLATION, kDenied, kDenied, kDenied},
      {ERROR_CANNOT_MAKE, kTooMany, kAccess, kAccess},
      {ERROR_DISK_FULL, kTooMany, kAccess, kFull},
      {ERROR_HANDLE_DISK_FULL, kTooMany, kAccess, kFull},
      {kDiskQuotaExceeded, kTooMany, kAccess, kFull},
      {ERROR_FILE_TOO_LARGE, kAccess, kAccess, kFull},
      {0, kAccess, kAccess, kFull},  // a short write
      {ERROR_ACCESS_DENIED, kAccess, kAccess, kAccess},
      {ERROR_WRITE_PROTECT, kAccess, kAccess, kAccess},
      {ERROR_TOO_MANY_OPEN_FILES, kAccess, kAccess, kAccess},
      {ERROR_FILE_NOT_FOUND, kAccess, kAccess, kAccess},
      {ERROR_PATH_NOT_FOUND, kAccess, kAccess, kAccess},
      {ERROR_INVALID_HANDLE, kAccess, kAccess, kAccess},
      {ERROR_NETNAME_DELETED, kAccess, kAccess, kAccess},
      {ERROR_CANT_ACCESS_FILE, kAccess, kAccess, kAccess},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(FailureMessage(OpenError(c.error)), c.open);
    EXPECT_EQ(FailureMessage(ReadError(c.error)), c.read);
    EXPECT_EQ(FailureMessage(WriteError(c.error)), c.write);
    EXPECT_EQ(OpenError(c.error).code, static_cast<int>(c.error));
    EXPECT_EQ(WriteError(c.error).code, static_cast<int>(c.error));
  }
}

// A lock that another program holds is a lock violation; a file system
// that keeps no locks says anything else, and the entry goes without one.
TEST(Win32ErrorKinds, OnlyALockHeldElsewhereIsPermissionDenied) {
  EXPECT_EQ(FailureMessage(LockError(ERROR_LOCK_VIOLATION)), kDenied);
  EXPECT_EQ(LockError(ERROR_LOCK_VIOLATION).kind, OsError::Kind::kHeldElsewhere);
  for (const Win32Error error : {ERROR_NOT_SUPPORTED, ERROR_INVALID_FUNCTION, ERROR_INVALID_PARAMETER}) {
    SCOPED_TRACE(error);
    EXPECT_EQ(LockError(error).kind, OsError::Kind::kOther);
  }
}

}  // namespace
