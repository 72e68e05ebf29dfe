#include "common/files/posix/restoring_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "common/files/posix/read_all_at.h"

int WriteWholeOrRestore(int fd, off_t offset, std::string_view bytes) {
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
  if (n == static_cast<ssize_t>(bytes.size())) return 0;
  const int error = n < 0 ? errno : ENOSPC;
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
  if (n == static_cast<ssize_t>(bytes.size())) return 0;
  if (n > 0 && end >= n) TakeBackTornTail(fd, end - static_cast<off_t>(n), end);
  return n < 0 ? writeError : ENOSPC;
}

void TakeBackTornTail(int fd, off_t length, off_t end) {
  struct stat now;
  if (::fstat(fd, &now) != 0 || now.st_size != end) return;
  [[maybe_unused]] int ignored = ::ftruncate(fd, length);
}
