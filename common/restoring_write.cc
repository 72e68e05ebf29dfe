#include "common/restoring_write.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "common/fd_io.h"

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
    [[maybe_unused]] int ignored = ::ftruncate(fd, before.st_size);
  }
  return error;
}
