#include "common/files/posix/restoring_write.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "common/files/posix/read_all_at.h"

namespace {

// While it lives, a write beyond the file size limit (ulimit -f) fails with
// EFBIG, as one to a full disk fails, instead of killing the program with
// SIGXFSZ before it can put the file back and report. Nothing is lost
// meanwhile: an ignored SIGXFSZ is not kept pending.
class FileSizeSignalIgnored {
 public:
  FileSizeSignalIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    restore_ = ::sigaction(SIGXFSZ, &ignore, &previous_) == 0;
  }
  ~FileSizeSignalIgnored() {
    if (restore_) ::sigaction(SIGXFSZ, &previous_, nullptr);
  }
  FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
  FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

 private:
  struct sigaction previous_ {};
  bool restore_ = false;
};

// Why a write stopped short at byte `end` of the file: the file size limit
// where it lies there (EFBIG), else a full disk (ENOSPC).
int ShortWriteReason(off_t end) {
  struct rlimit limit;
  if (end >= 0 && ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<rlim_t>(end) >= limit.rlim_cur) {
    return EFBIG;
  }
  return ENOSPC;
}

}  // namespace

int WriteWholeOrRestore(int fd, off_t offset, std::string_view bytes) {
  const FileSizeSignalIgnored noSignal;
  struct stat before;
  if (::fstat(fd, &before) != 0) return errno;

  // What the range holds now, so it can be put back.
  std::string previous;
  if (offset < before.st_size) {
    const auto keep =
        static_cast<size_t>(std::min<off_t>(before.st_size - offset, static_cast<off_t>(bytes.size())));
    previous.resize(keep);
    ssize_t got = ReadAllAt(fd, previous.data(), keep, offset);
    // A write-only handle cannot read: a torn overwrite of existing bytes
    // then stays, but a grown file still gets its length back.
    if (got < 0) got = 0;
    previous.resize(static_cast<size_t>(got));
  }

  const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
  // A whole write's only failure is its sync's: the limit is asked after a
  // short one alone.
  int error;
  if (n == static_cast<ssize_t>(bytes.size())) {
    error = SyncData(fd);
    if (error == 0) return 0;
  } else {
    error = n < 0 ? errno : ShortWriteReason(offset + static_cast<off_t>(n));
  }
  if (n > 0) {
    // Overwriting bytes that exist needs no new space, so this write fits.
    if (!previous.empty()) {
      [[maybe_unused]] ssize_t ignored = ::pwrite(fd, previous.data(), previous.size(), offset);
    }
    const off_t end = offset + static_cast<off_t>(n);
    if (end > before.st_size) TakeBackTornTail(fd, before.st_size, end);
  }
  return error;
}

int AppendWholeOrRestore(int fd, std::string_view bytes) {
  // Only a file with positions has an end to append to: a FIFO is refused
  // here as a write at an offset refuses it (ESPIPE).
  if (::lseek(fd, 0, SEEK_CUR) < 0) return errno;
  const FileSizeSignalIgnored noSignal;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return errno;
  const bool appending = (flags & O_APPEND) != 0;
  if (!appending && ::fcntl(fd, F_SETFL, flags | O_APPEND) != 0) return errno;
  ssize_t n;
  do {
    n = ::write(fd, bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  const int writeError = errno;
  // Where the bytes landed only the descriptor's offset tells: the size may
  // have moved on since.
  const off_t end = n > 0 ? ::lseek(fd, 0, SEEK_CUR) : -1;
  if (!appending) ::fcntl(fd, F_SETFL, flags);
  int error;
  if (n == static_cast<ssize_t>(bytes.size())) {
    error = SyncData(fd);
    if (error == 0) return 0;
  } else {
    error = n < 0 ? writeError : ShortWriteReason(end);
  }
  if (n > 0 && end >= n) TakeBackTornTail(fd, end - static_cast<off_t>(n), end);
  return error;
}

int SyncData(int fd) {
  // Not tried again after a failure: the kernel may have dropped the pages
  // it could not write and report them no more (a second fdatasync then
  // says all is well), so the write is taken for failed. A file that
  // cannot be synced at all (EINVAL: a file system without syncs) keeps
  // what it took, as everything on it does.
  if (::fdatasync(fd) == 0 || errno == EINVAL) return 0;
  return errno;
}

int SyncDirectoryEntries(const char* directory) {
  const int fd = ::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  if (::fsync(fd) != 0 && errno != EINVAL) error = errno;
  ::close(fd);
  return error;
}

void TakeBackTornTail(int fd, off_t length, off_t end) {
  struct stat now;
  if (::fstat(fd, &now) != 0 || now.st_size != end) return;
  [[maybe_unused]] int ignored = ::ftruncate(fd, length);
}
