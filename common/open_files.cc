#include "common/open_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {
std::vector<int>& OpenFiles() {
  static std::vector<int> files;
  return files;
}
unsigned long& Generation() {
  static unsigned long generation = 0;
  return generation;
}
}  // namespace

void RegisterOpenFile(int fd) { OpenFiles().push_back(fd); }

void UnregisterOpenFile(int fd) { std::erase(OpenFiles(), fd); }

bool IsRegisteredOpenFile(int fd) {
  const auto& files = OpenFiles();
  return std::find(files.begin(), files.end(), fd) != files.end();
}

void CloseAllOpenFiles() {
  for (int fd : OpenFiles()) ::close(fd);
  OpenFiles().clear();
  ++Generation();
}

unsigned long OpenFilesGeneration() { return Generation(); }

int CloseOwnFile(int& fd, unsigned long generation) {
  const int own = fd;
  fd = -1;
  if (own < 0 || generation != Generation() || !IsRegisteredOpenFile(own)) return 0;
  UnregisterOpenFile(own);
  return ::close(own) == 0 ? 0 : errno;
}

int OpenGameFile(const std::string& name, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(name.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return -1;
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return fd;
}
