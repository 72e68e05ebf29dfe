// CurrentDirectory and ProgramDirectory of os_file.h on a POSIX system.

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/files/os_file.h"

namespace {

// A directory whose name is longer than a path, or that has none.
[[gnu::cold]] std::string UnusualDirectory() {
  // Longer: the C library walks up the directories where the system call
  // cannot tell a name of this length.
  if (errno == ERANGE) {
    if (char* longer = ::getcwd(nullptr, 0)) {
      std::string name = longer;
      std::free(longer);
      return name;
    }
  }
  // What can be said of it without a name.
  struct stat status;
  const std::string why = std::strerror(errno);
  if (::stat(".", &status) != 0) return "the current directory (" + why + ")";
  return "the current directory (" + why + "; device " + std::to_string(status.st_dev) + ", inode " +
         std::to_string(status.st_ino) + ")";
}

}  // namespace

std::string CurrentDirectory() {
  char directory[PATH_MAX];
  if (::getcwd(directory, sizeof directory) != nullptr) return directory;
  return UnusualDirectory();
}

std::string ProgramDirectory() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof path) return "";
  const std::string program(path, static_cast<size_t>(length));
  const auto slash = program.rfind('/');
  return slash == std::string::npos ? "" : program.substr(0, slash == 0 ? 1 : slash);
}
