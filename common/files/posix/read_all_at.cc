#include "common/files/posix/read_all_at.h"

#include <unistd.h>

#include <cerrno>

ssize_t ReadAllAt(int fd, void* bytes, std::size_t size, off_t offset) {
  auto* at = static_cast<char*>(bytes);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, at + got, size - got, offset + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
}
