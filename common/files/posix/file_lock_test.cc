#include "common/files/posix/file_lock.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "common/files/system_codes.h"
#include "tests/support/file_bytes.h"
#include "tests/support/held_files.h"
#include "tests/support/scratch_dir.h"

namespace {

using test_support::LockHeldElsewhere;
using test_support::LockStateSeenElsewhere;
using test_support::ScratchDir;
using test_support::SetFileBytes;

int OpenReadWrite(const char* name) { return ::open(name, O_RDWR | O_CLOEXEC); }

// Whatever kind of lock another program holds, a writer must wait for it.
TEST(FileLock, ALockHeldElsewhereIsToldAsHeldUntilItIsGivenBack) {
  const struct {
    const char* what;
    short type;
    LockHeldElsewhere::Kind kind;
  } cases[] = {
      {"classic write lock", F_WRLCK, LockHeldElsewhere::Kind::kClassic},
      {"classic read lock", F_RDLCK, LockHeldElsewhere::Kind::kClassic},
      {"open-file-description write lock", F_WRLCK, LockHeldElsewhere::Kind::kOpenFileDescription},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    SetFileBytes("lognow.txt", "Old news\r\n");
    LockHeldElsewhere other("lognow.txt", c.type, c.kind);
    ASSERT_TRUE(other.held());
    const int fd = OpenReadWrite("lognow.txt");
    const int error = TryLockForWriting(fd);
    EXPECT_EQ(error, EWOULDBLOCK);
    EXPECT_EQ(LockError(error).kind, OsError::Kind::kHeldElsewhere);
    other.Release();
    EXPECT_EQ(TryLockForWriting(fd), 0);
    ::close(fd);
  }
}

// The lock keeps out every other writer that locks, whichever kind it
// takes, from the moment it is taken until it is given back or the file is
// closed; changing the descriptor's flags (append mode) keeps it.
TEST(FileLock, TheLockKeepsOtherLockingWritersOutUntilGivenBack) {
  ScratchDir dir;
  SetFileBytes("lognow.txt", "Old news\r\n");
  const int fd = OpenReadWrite("lognow.txt");
  EXPECT_EQ(LockStateSeenElsewhere("lognow.txt"), "free");
  ASSERT_EQ(TryLockForWriting(fd), 0);
  EXPECT_EQ(LockStateSeenElsewhere("lognow.txt"), "held");
  ASSERT_EQ(::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_APPEND), 0);
  EXPECT_EQ(LockStateSeenElsewhere("lognow.txt"), "held") << "after the switch to append mode";
  UnlockFile(fd);
  EXPECT_EQ(LockStateSeenElsewhere("lognow.txt"), "free") << "after UnlockFile";
  ASSERT_EQ(TryLockForWriting(fd), 0);
  ::close(fd);
  EXPECT_EQ(LockStateSeenElsewhere("lognow.txt"), "free") << "after close";
}

// A descriptor open for reading only cannot take a write lock: that is no
// other program's doing.
TEST(FileLock, AReadOnlyDescriptorTakesNoWriteLock) {
  ScratchDir dir;
  SetFileBytes("lognow.txt", "Old news\r\n");
  const int fd = ::open("lognow.txt", O_RDONLY | O_CLOEXEC);
  EXPECT_EQ(TryLockForWriting(fd), EBADF);
  ::close(fd);
}

}  // namespace
