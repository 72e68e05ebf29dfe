// EnterDirectory of os_file.h on a POSIX system.

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/files/os_file.h"

std::optional<std::string> EnterDirectory(const std::string& name) {
  if (::chdir(name.c_str()) == 0) return std::nullopt;
  switch (errno) {
    case ENOENT:
      return "No such directory";
    case ENOTDIR:
      return "Not a directory";
    default:
      return std::string(std::strerror(errno));
  }
}

std::string CurrentDirectory() {
  char directory[PATH_MAX];
  if (::getcwd(directory, sizeof directory) == nullptr) return "";
  return directory;
}
