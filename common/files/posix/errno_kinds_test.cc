#include "common/files/posix/errno_kinds.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "common/files/os_errors.h"

namespace {

constexpr std::string_view kDenied = "Permission denied";
constexpr std::string_view kAccess = "Path/File access error";
constexpr std::string_view kTooMany = "Too many files";
constexpr std::string_view kFull = "Disk full";

// Each errno, through its kind, to the message of each operation; the code
// is handed on as it is.
TEST(ErrnoKinds, EachReasonGivesItsMessage) {
  const struct {
    int error;
    std::string_view open, read, write;
  } cases[] = {
      {EAGAIN, kDenied, kDenied, kDenied}, {ETXTBSY, kDenied, kDenied, kDenied},
      {EBUSY, kDenied, kDenied, kDenied},  {ENOSPC, kTooMany, kAccess, kFull},
      {EDQUOT, kTooMany, kAccess, kFull},  {EMLINK, kTooMany, kAccess, kAccess},
      {EFBIG, kAccess, kAccess, kFull},    {0, kAccess, kAccess, kFull},
      {EACCES, kAccess, kAccess, kAccess}, {EPERM, kAccess, kAccess, kAccess},
      {EROFS, kAccess, kAccess, kAccess},  {EISDIR, kAccess, kAccess, kAccess},
      {EMFILE, kAccess, kAccess, kAccess}, {ENFILE, kAccess, kAccess, kAccess},
      {EBADF, kAccess, kAccess, kAccess},  {EIO, kAccess, kAccess, kAccess},
      {ENOENT, kAccess, kAccess, kAccess}, {ELOOP, kAccess, kAccess, kAccess},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(FailureMessage(OpenError(c.error)), c.open);
    EXPECT_EQ(FailureMessage(ReadError(c.error)), c.read);
    EXPECT_EQ(FailureMessage(WriteError(c.error)), c.write);
    EXPECT_EQ(OpenError(c.error).code, c.error);
    EXPECT_EQ(WriteError(c.error).code, c.error);
  }
  // The same number as EAGAIN on some systems, already covered above.
  if constexpr (EWOULDBLOCK != EAGAIN) {
    EXPECT_EQ(FailureMessage(OpenError(EWOULDBLOCK)), kDenied);
  }
}

// A lock that another program holds is a sharing refusal; one that the
// file system cannot keep is anything else, so the entry goes without it.
TEST(ErrnoKinds, OnlyALockHeldElsewhereIsPermissionDenied) {
  EXPECT_EQ(FailureMessage(LockError(EWOULDBLOCK)), kDenied);
  EXPECT_EQ(LockError(EWOULDBLOCK).kind, OsError::Kind::kHeldElsewhere);
  for (const int error : {ENOLCK, EINVAL, EOPNOTSUPP, EBADF}) {
    SCOPED_TRACE(error);
    EXPECT_EQ(LockError(error).kind, OsError::Kind::kOther);
  }
}

}  // namespace
