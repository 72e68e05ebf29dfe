// EnterDirectory of os_file.h on a POSIX system.

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/files/os_file.h"
#include "common/files/posix/open_files.h"

namespace {

// Why a named directory cannot be entered, in a message's words.
std::string Refusal(int error, const std::string& rule) {
  std::string why = error == ENOENT    ? "No such directory"
                    : error == ENOTDIR ? "Not a directory"
                                       : std::strerror(error);
  if (!rule.empty()) why += " (" + rule + ")";
  return why;
}

}  // namespace

std::optional<std::string> EnterDirectory(const std::string& name) {
  // The way to it judged as the way to a game file is, every link on it,
  // and the directory then entered by the descriptor judged: a name
  // changed meanwhile leads nowhere else, and every file is then opened
  // from that directory.
  std::string rule;
  const int fd = OpenGameDirectory(name, &rule);
  if (fd < 0) return Refusal(errno, rule);
  const int entered = ::fchdir(fd);
  const int error = errno;
  ::close(fd);
  if (entered != 0) return Refusal(error, "");
  return std::nullopt;
}

std::string CurrentDirectory() {
  char directory[PATH_MAX];
  if (::getcwd(directory, sizeof directory) != nullptr) return directory;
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

std::string ProgramDirectory() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof path) return "";
  const std::string program(path, static_cast<size_t>(length));
  const auto slash = program.rfind('/');
  return slash == std::string::npos ? "" : program.substr(0, slash == 0 ? 1 : slash);
}
