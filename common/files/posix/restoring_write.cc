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

namespace {

// Takes room for the bytes from `from` to `to` before they are written
// (none is needed below `from`, the file's length), so that a full disk or
// the file size limit refuses them whole: 0, or the errno of the refusal.
// A file system that reserves nothing leaves it to the write.
int TakeRoom(int fd, off_t from, off_t to) {
  if (to <= from) return 0;
  struct rlimit limit;
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<rlim_t>(to) > limit.rlim_cur) {
    return EFBIG;
  }
  int result;
  do {
    result = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, from, to - from);
  } while (result != 0 && errno == EINTR);
  if (result == 0 || (errno != ENOSPC && errno != EDQUOT && errno != EFBIG)) return 0;
  return errno;
}

// After a write of `bytes` that took `n` of them (-1: none) and ended at
// byte `end`: 0 once they are synced, else the failure, with what landed.
int Finished(int fd, std::string_view bytes, ssize_t n, int writeError, off_t end, Landed& landed) {
  landed = {};
  if (n > 0) landed = {end - static_cast<off_t>(n), static_cast<std::size_t>(n)};
  if (n == static_cast<ssize_t>(bytes.size())) return SyncData(fd);
  return n < 0 ? writeError : ShortWriteReason(end);
}

}  // namespace

int WriteWholeAt(int fd, off_t offset, std::string_view bytes, Landed& landed) {
  landed = {};
  const FileSizeSignalIgnored noSignal;
  struct stat before;
  if (::fstat(fd, &before) != 0) return errno;
  if (const int refused = TakeRoom(fd, before.st_size, offset + static_cast<off_t>(bytes.size()))) {
    return refused;
  }
  const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
  return Finished(fd, bytes, n, errno, offset + (n > 0 ? static_cast<off_t>(n) : 0), landed);
}

int AppendWhole(int fd, std::string_view bytes, Landed& landed) {
  landed = {};
  // Only a file with positions has an end to append to: a FIFO is refused
  // here as a write at an offset refuses it (ESPIPE).
  if (::lseek(fd, 0, SEEK_CUR) < 0) return errno;
  const FileSizeSignalIgnored noSignal;
  struct stat before;
  if (::fstat(fd, &before) != 0) return errno;
  if (const int refused = TakeRoom(fd, before.st_size, before.st_size + static_cast<off_t>(bytes.size()))) {
    return refused;
  }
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
  const off_t end = n > 0 ? ::lseek(fd, 0, SEEK_CUR) : before.st_size;
  if (!appending) ::fcntl(fd, F_SETFL, flags);
  return Finished(fd, bytes, n, writeError, end, landed);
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
