// The calls on open files of SystemFileSystem (system_file_system.h) on a POSIX system.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/files/posix/file_lock.h"
#include "common/files/system_codes.h"
#include "common/files/system_file_system.h"

namespace {

int Fd(FileHandle handle) { return static_cast<int>(handle); }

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

// Whether byte `end` lies beyond the file size limit.
bool BeyondTheLimit(off_t end) {
  struct rlimit limit;
  return end >= 0 && ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
         static_cast<rlim_t>(end) > limit.rlim_cur;
}

// A write that took n bytes (-1: none, refused with `error`) of `size`
// from byte `at`, ending at byte `end`: a short one stopped at the file
// size limit (EFBIG) where it lies there, else at a full disk (ENOSPC).
Wrote Took(ssize_t n, int error, std::size_t size, std::int64_t at, off_t end) {
  if (n < 0) return {at, 0, WriteError(error)};
  Wrote wrote{at, static_cast<std::size_t>(n), std::nullopt};
  if (wrote.count < size) wrote.error = WriteError(BeyondTheLimit(end + 1) ? EFBIG : ENOSPC);
  return wrote;
}

}  // namespace

Result<std::int64_t> SystemFileSystem::Size(FileHandle file) {
  struct stat status;
  if (::fstat(Fd(file), &status) != 0) return ReadError(errno);
  return std::int64_t{status.st_size};
}

Result<std::size_t> SystemFileSystem::ReadSomeAt(FileHandle file, std::int64_t offset, void* bytes,
                                                 std::size_t size) {
  ssize_t n;
  do {
    n = ::pread(Fd(file), bytes, size, static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  if (n < 0) return ReadError(errno);
  return static_cast<std::size_t>(n);
}

Wrote SystemFileSystem::WriteAt(FileHandle file, std::int64_t offset, std::string_view bytes) {
  ssize_t n;
  int error;
  {
    const FileSizeSignalIgnored noSignal;
    n = ::pwrite(Fd(file), bytes.data(), bytes.size(), static_cast<off_t>(offset));
    error = errno;
  }
  return Took(n, error, bytes.size(), offset, static_cast<off_t>(offset) + (n > 0 ? n : 0));
}

Wrote SystemFileSystem::Append(FileHandle file, std::string_view bytes) {
  const int fd = Fd(file);
  // Only a file with positions has an end to append to: a FIFO is refused
  // here as a write at an offset refuses it (ESPIPE).
  if (::lseek(fd, 0, SEEK_CUR) < 0) return {0, 0, WriteError(errno)};
  // In append mode for this one call: the descriptor's flags are as before
  // afterwards.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return {0, 0, WriteError(errno)};
  const bool appending = (flags & O_APPEND) != 0;
  if (!appending && ::fcntl(fd, F_SETFL, flags | O_APPEND) != 0) return {0, 0, WriteError(errno)};
  ssize_t n;
  int error;
  {
    const FileSizeSignalIgnored noSignal;
    do {
      n = ::write(fd, bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    error = errno;
  }
  // Where the bytes landed only the descriptor's offset tells: the size may
  // have moved on since.
  const off_t end = n > 0 ? ::lseek(fd, 0, SEEK_CUR) : 0;
  if (!appending) ::fcntl(fd, F_SETFL, flags);
  return Took(n, error, bytes.size(), end - (n > 0 ? n : 0), end);
}

Status SystemFileSystem::Sync(FileHandle file) {
  // Not tried again after a failure: the kernel may have dropped the pages
  // it could not write and report them no more (a second fdatasync then
  // says all is well), so the write is taken for failed. A file that
  // cannot be synced at all (EINVAL: a file system without syncs) keeps
  // what it took, as everything on it does.
  if (::fdatasync(Fd(file)) == 0 || errno == EINVAL) return std::nullopt;
  return WriteError(errno);
}

Status SystemFileSystem::TakeRoom(FileHandle file, std::int64_t from, std::int64_t to) {
  if (to <= from) return std::nullopt;
  if (BeyondTheLimit(static_cast<off_t>(to))) return WriteError(EFBIG);
  int result;
  do {
    result =
        ::fallocate(Fd(file), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from), static_cast<off_t>(to - from));
  } while (result != 0 && errno == EINTR);
  // A file system that reserves nothing leaves it to the write.
  if (result == 0 || (errno != ENOSPC && errno != EDQUOT && errno != EFBIG)) return std::nullopt;
  return WriteError(errno);
}

void SystemFileSystem::Cut(FileHandle file, std::int64_t length) {
  [[maybe_unused]] const int cut = ::ftruncate(Fd(file), static_cast<off_t>(length));
}

Status SystemFileSystem::TryLock(FileHandle file) {
  if (const int error = TryLockForWriting(Fd(file))) return LockError(error);
  return std::nullopt;
}

void SystemFileSystem::Unlock(FileHandle file) { UnlockFile(Fd(file)); }

Status SystemFileSystem::Close(FileHandle file) {
  // Closing gives back any lock on the file: a lock on the open file
  // description with its last descriptor, a classic one with any.
  if (::close(Fd(file)) != 0 && errno != EINTR) return WriteError(errno);
  return std::nullopt;
}
