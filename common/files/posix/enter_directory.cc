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

std::string ProgramDirectory() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof path) return "";
  const std::string program(path, static_cast<size_t>(length));
  const auto slash = program.rfind('/');
  return slash == std::string::npos ? "" : program.substr(0, slash == 0 ? 1 : slash);
}
