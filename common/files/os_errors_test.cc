#include "common/files/os_errors.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

constexpr std::string_view kDenied = "Permission denied";
constexpr std::string_view kAccess = "Path/File access error";
constexpr std::string_view kTooMany = "Too many files";
constexpr std::string_view kFull = "Disk full";

TEST(OsErrors, EachReasonGivesItsMessage) {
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
    EXPECT_EQ(OpenFailureMessage(c.error), c.open);
    EXPECT_EQ(ReadFailureMessage(c.error), c.read);
    EXPECT_EQ(WriteFailureMessage(c.error), c.write);
  }
  // The same number as EAGAIN on some systems, already covered above.
  if constexpr (EWOULDBLOCK != EAGAIN) {
    EXPECT_EQ(OpenFailureMessage(EWOULDBLOCK), kDenied);
  }
}

}  // namespace
