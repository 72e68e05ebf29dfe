#include "common/files/posix/file_lock.h"

#include <fcntl.h>

#include <cerrno>

namespace {

flock WholeFile(short type) {
  flock lock{};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end, however far the file grows
  lock.l_pid = 0;  // which an open-file-description lock requires
  return lock;
}

// An open-file-description lock where the kernel has them; after EINVAL
// from a kernel that does not know the command, the classic process lock.
int SetLockOnce(int fd, short type) {
#ifdef F_OFD_SETLK
  flock lock = WholeFile(type);
  if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return 0;
  if (errno != EINVAL) return errno;
#endif
  flock classic = WholeFile(type);
  return ::fcntl(fd, F_SETLK, &classic) == 0 ? 0 : errno;
}

int SetLock(int fd, short type) {
  int error;
  do {
    error = SetLockOnce(fd, type);
  } while (error == EINTR);
  return error;
}

}  // namespace

int TryLockForWriting(int fd) {
  const int error = SetLock(fd, F_WRLCK);
  // POSIX lets the system say either for a lock held by another.
  if (error == EAGAIN || error == EACCES) return EWOULDBLOCK;
  return error;
}

void UnlockFile(int fd) { SetLock(fd, F_UNLCK); }
