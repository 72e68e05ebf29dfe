#include "common/files/os_errors.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include "common/files/windows/win32_codes.h"
#else
#include <cerrno>
#endif

#include "common/files/file_system.h"
#include "common/files/system_codes.h"

namespace {

constexpr std::string_view kDenied = "Permission denied";
constexpr std::string_view kAccess = "Path/File access error";
constexpr std::string_view kTooMany = "Too many files";
constexpr std::string_view kFull = "Disk full";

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

// This system's codes, through what each says, to the message of each
// operation; the code is handed on as it is.
struct CodeCase {
  int code;
  std::string_view open, read, write;
};
#ifdef _WIN32
const CodeCase kCodes[] = {
    {ERROR_SHARING_VIOLATION, kDenied, kDenied, kDenied},
    {ERROR_LOCK_VIOLATION, kDenied, kDenied, kDenied},
    {ERROR_CANNOT_MAKE, kTooMany, kAccess, kAccess},
    {ERROR_DISK_FULL, kTooMany, kAccess, kFull},
    {ERROR_HANDLE_DISK_FULL, kTooMany, kAccess, kFull},
    {kDiskQuotaExceeded, kTooMany, kAccess, kFull},
    {ERROR_FILE_TOO_LARGE, kAccess, kAccess, kFull},
    {0, kAccess, kAccess, kFull},
    {ERROR_ACCESS_DENIED, kAccess, kAccess, kAccess},
    {ERROR_WRITE_PROTECT, kAccess, kAccess, kAccess},
    {ERROR_TOO_MANY_OPEN_FILES, kAccess, kAccess, kAccess},
    {ERROR_FILE_NOT_FOUND, kAccess, kAccess, kAccess},
    {ERROR_PATH_NOT_FOUND, kAccess, kAccess, kAccess},
    {ERROR_INVALID_HANDLE, kAccess, kAccess, kAccess},
    {ERROR_NETNAME_DELETED, kAccess, kAccess, kAccess},
    {ERROR_CANT_ACCESS_FILE, kAccess, kAccess, kAccess},
};
// A lock that another program holds; what a file system that keeps no
// locks says.
const int kLockHeld = ERROR_LOCK_VIOLATION;
const int kNoLocks[] = {ERROR_NOT_SUPPORTED, ERROR_INVALID_FUNCTION, ERROR_INVALID_PARAMETER,
                        ERROR_SHARING_VIOLATION};
#else
const CodeCase kCodes[] = {
    {EAGAIN, kDenied, kDenied, kDenied},  {ETXTBSY, kDenied, kDenied, kDenied},
    {EBUSY, kDenied, kDenied, kDenied},   {EWOULDBLOCK, kDenied, kDenied, kDenied},
    {ENOSPC, kTooMany, kAccess, kFull},   {EDQUOT, kTooMany, kAccess, kFull},
    {EMLINK, kTooMany, kAccess, kAccess}, {EFBIG, kAccess, kAccess, kFull},
    {0, kAccess, kAccess, kFull},         {EACCES, kAccess, kAccess, kAccess},
    {EPERM, kAccess, kAccess, kAccess},   {EROFS, kAccess, kAccess, kAccess},
    {EISDIR, kAccess, kAccess, kAccess},  {EMFILE, kAccess, kAccess, kAccess},
    {ENFILE, kAccess, kAccess, kAccess},  {EBADF, kAccess, kAccess, kAccess},
    {EIO, kAccess, kAccess, kAccess},     {ENOENT, kAccess, kAccess, kAccess},
    {ELOOP, kAccess, kAccess, kAccess},
};
const int kLockHeld = EWOULDBLOCK;
const int kNoLocks[] = {ENOLCK, EINVAL, EOPNOTSUPP, EBADF, EACCES};
#endif

TEST(OsErrors, EachOfThisSystemsCodesGivesItsMessage) {
  for (const CodeCase& c : kCodes) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(FailureMessage(OpenError(c.code)), c.open);
    EXPECT_EQ(FailureMessage(ReadError(c.code)), c.read);
    EXPECT_EQ(FailureMessage(WriteError(c.code)), c.write);
    EXPECT_EQ(OpenError(c.code).code, c.code);
    EXPECT_EQ(WriteError(c.code).code, c.code);
  }
}

// A lock that another program holds is a sharing refusal; one that the
// file system cannot keep is anything else, so the entry goes without it.
TEST(OsErrors, OnlyALockHeldElsewhereIsPermissionDenied) {
  EXPECT_EQ(FailureMessage(LockError(kLockHeld)), kDenied);
  for (const int code : kNoLocks) {
    SCOPED_TRACE(code);
    EXPECT_EQ(LockError(code).kind, OsError::Kind::kOther);
  }
}

// The layer's own refusals come in this system's codes, whose words the
// diagnostic line gives ("Permission denied" for a rule's), and say what
// they are whatever else the code means here.
TEST(OsErrors, TheLayersRefusalsComeInThisSystemsCodes) {
  using Is = OsError::Is;
  for (const Is is :
       {Is::kMissing, Is::kExists, Is::kADirectory, Is::kNotADirectory, Is::kTooManyLinks, Is::kDenied}) {
    SCOPED_TRACE(static_cast<int>(is));
    const OsError refusal = SystemFiles().Refusal(is, "a rule");
    EXPECT_EQ(refusal.is, is);
    EXPECT_EQ(refusal.rule, "a rule");
    EXPECT_EQ(FailureMessage(refusal), kAccess);
  }
#ifdef _WIN32
  EXPECT_EQ(SystemFiles().Refusal(Is::kDenied).code, ERROR_ACCESS_DENIED);
  EXPECT_EQ(SystemFiles().Refusal(Is::kMissing).code, ERROR_FILE_NOT_FOUND);
#else
  EXPECT_EQ(SystemFiles().Refusal(Is::kDenied).code, EACCES);
  EXPECT_EQ(SystemFiles().Refusal(Is::kMissing).code, ENOENT);
#endif
}

}  // namespace
