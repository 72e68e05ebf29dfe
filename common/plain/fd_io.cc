#include "common/plain/fd_io.h"

#include <unistd.h>

#include <cerrno>

namespace {

// The first failure of each standard stream; written at most once each,
// from wherever a write fails (a signal handler too).
volatile int g_failed[3] = {0, 0, 0};

void NoteFailure(int fd, int error) {
  if (fd < 1 || fd > 2 || g_failed[fd] != 0 || error == EPIPE) return;
  // A terminal that hung up refuses even to say it is one, with EIO.
  if (error == EIO && (::isatty(fd) != 0 || errno == EIO)) return;
  g_failed[fd] = error;
}

}  // namespace

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = errno;
      NoteFailure(fd, n < 0 ? error : ENOSPC);
      errno = error;
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

int FailedWrite(int fd) { return fd >= 1 && fd <= 2 ? g_failed[fd] : 0; }
