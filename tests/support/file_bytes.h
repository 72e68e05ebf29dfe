#ifndef KAVRO_TESTS_SUPPORT_FILE_BYTES_H_
#define KAVRO_TESTS_SUPPORT_FILE_BYTES_H_

// Files as tests see them: a file's bytes, a directory's whole listing,
// bytes as hex for readable failures, and the descriptors held open.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace test_support {

#ifdef _WIN32
// Bytes as they are, not as text, and not handed down to the programs a
// test starts.
inline constexpr int kOpenFlags = O_BINARY | O_NOINHERIT;
// How many handles this process holds open (tests/support/windows/).
int OpenDescriptorCount();
#else
inline constexpr int kOpenFlags = O_CLOEXEC;

// How many descriptors this process holds open.
inline int OpenDescriptorCount() {
  DIR* d = ::opendir("/proc/self/fd");
  if (d == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = ::readdir(d)) {
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(d);
  return count - 1;  // the one that lists them
}
#endif

// The file's bytes, or nullopt when it does not exist.
inline std::optional<std::string> FileBytes(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | kOpenFlags);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

// Writes the whole file. A mode given is set exactly, apart from the
// creation, which the umask would trim.
inline void SetFileBytes(const std::string& name, std::string_view bytes,
                         std::optional<mode_t> mode = std::nullopt) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | kOpenFlags, mode ? 0600 : 0666);
  if (fd < 0) throw std::runtime_error("cannot write " + name);
  if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    ::close(fd);
    throw std::runtime_error("short write to " + name);
  }
  ::close(fd);
  if (mode && ::chmod(name.c_str(), *mode) != 0) throw std::runtime_error("cannot set the mode of " + name);
}

// Everything a directory holds, one level deep, by name.
using DirectorySnapshot = std::map<std::string, std::string>;

// A directory's DirectorySnapshot: a regular file as
// its bytes ("<unreadable>" when it cannot be read), anything else as its
// kind ("<dir>", "<fifo>", "<symlink to TARGET>", "<other>").
inline DirectorySnapshot DirectoryBytes(const std::string& directory = ".") {
  DirectorySnapshot files;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    const std::filesystem::file_status status = entry.symlink_status();
    if (std::filesystem::is_regular_file(status)) {
      files[name] = FileBytes(entry.path().string()).value_or("<unreadable>");
    } else if (std::filesystem::is_directory(status)) {
      files[name] = "<dir>";
    } else if (std::filesystem::is_fifo(status)) {
      files[name] = "<fifo>";
    } else if (std::filesystem::is_symlink(status)) {
      files[name] = "<symlink to " + std::filesystem::read_symlink(entry.path()).string() + ">";
    } else {
      files[name] = "<other>";
    }
  }
  return files;
}

// Bytes as "02 00 48 69", for readable failures.
inline std::string Hex(std::string_view bytes) {
  std::string text;
  char digits[4];
  for (unsigned char c : bytes) {
    std::snprintf(digits, sizeof digits, "%02X", c);
    if (!text.empty()) text += ' ';
    text += digits;
  }
  return text;
}

}  // namespace test_support

#endif  // KAVRO_TESTS_SUPPORT_FILE_BYTES_H_
