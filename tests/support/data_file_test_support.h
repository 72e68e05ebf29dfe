#ifndef KAVRO_TESTS_SUPPORT_DATA_FILE_TEST_SUPPORT_H_
#define KAVRO_TESTS_SUPPORT_DATA_FILE_TEST_SUPPORT_H_

// Helpers for tests of the data files and of what the programs store in
// them: a scratch game directory, raw file bytes, the Failure that work
// ends with, and work done in a child process (with fewer rights, in a
// mount namespace of its own, under resource limits).

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <gmock/gmock.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/files/fatal_error.h"
#include "common/console/program_exit.h"

// A case that this machine cannot set up is skipped, saying why; where
// KAVRO_FAULTS_MUST_RUN is set (CI, which runs as root) it fails instead.
#define SKIP_FAULT(reason)                                                   \
  do {                                                                       \
    if (std::getenv("KAVRO_FAULTS_MUST_RUN") != nullptr) FAIL() << (reason); \
    GTEST_SKIP() << (reason);                                                \
  } while (false)

namespace test_support {

// The unprivileged user and group nobody, whom tests run as where a right
// that root has must be missing, and to whom they give planted links.
inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNogroup = 65534;

// A fresh directory under $TMPDIR (or /tmp) that is the current directory
// while the object lives. Anyone may enter it, so that a child that gave up
// its rights can still work there. What a test left read-only in it is
// removed all the same.
class ScratchDir {
 public:
  ScratchDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kavro-test.XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    ::chmod(path_.c_str(), 0777);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    ::nftw(
        path_.c_str(),
        [](const char* p, const struct stat*, int, FTW*) {
          ::chmod(p, 0700);
          return ::remove(p);
        },
        16, FTW_DEPTH | FTW_PHYS);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::filesystem::path previous_;
};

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

// The file's bytes, or nullopt when it does not exist.
inline std::optional<std::string> FileBytes(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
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
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode ? 0600 : 0666);
  if (fd < 0) throw std::runtime_error("cannot write " + name);
  if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    ::close(fd);
    throw std::runtime_error("short write to " + name);
  }
  ::close(fd);
  if (mode && ::chmod(name.c_str(), *mode) != 0) throw std::runtime_error("cannot set the mode of " + name);
}

// How a file of 128-byte records ends: every record filled out to its 128
// bytes, or the last one ending the file right after its bytes, as the
// configuration program leaves it.
enum class Layout { kPadded, kLastEndsFile };

inline constexpr std::size_t kRecordBytes = 128;

// A text record as the files hold it: two length bytes, low first, then the text.
inline std::string TextRecord(std::string_view text) {
  std::string bytes = {static_cast<char>(text.size() & 0xFF), static_cast<char>(text.size() >> 8)};
  return bytes.append(text);
}

// Records laid out at their 128-byte offsets.
inline std::string Records(const std::vector<std::string>& records, Layout layout) {
  std::string bytes;
  for (std::size_t k = 0; k < records.size(); ++k) {
    bytes.resize(k * kRecordBytes, '\0');
    bytes += records[k];
  }
  if (layout == Layout::kPadded) bytes.resize(records.size() * kRecordBytes, '\0');
  return bytes;
}

// A file of text records, one for each text.
template <typename Texts = std::vector<std::string>>
inline std::string TextRecords(const Texts& texts, Layout layout) {
  std::vector<std::string> records;
  for (const std::string& text : texts) records.push_back(TextRecord(text));
  return Records(records, layout);
}

// The chance file: one record holding the float, little-endian as the
// machines we run on are.
inline std::string ChanceRecord(float chance, Layout layout) {
  std::string bytes(sizeof chance, '\0');
  std::memcpy(bytes.data(), &chance, sizeof chance);
  return Records({bytes}, layout);
}

// Everything a directory holds, one level deep, by name: a regular file as
// its bytes ("<unreadable>" when it cannot be read), anything else as its
// kind ("<dir>", "<fifo>", "<symlink to TARGET>", "<other>").
inline std::map<std::string, std::string> DirectoryBytes(const std::string& directory = ".") {
  std::map<std::string, std::string> files;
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

// Standard output, as the failure report writes it (straight to the
// descriptor), caught in memory while the object lives.
class CapturedStdout {
 public:
  CapturedStdout() {
    std::fflush(stdout);
    saved_ = ::dup(STDOUT_FILENO);
    sink_ = ::memfd_create("captured-stdout", MFD_CLOEXEC);
    if (saved_ < 0 || sink_ < 0) throw std::runtime_error("cannot capture standard output");
    ::dup2(sink_, STDOUT_FILENO);
  }
  ~CapturedStdout() {
    Restore();
    if (sink_ >= 0) ::close(sink_);
  }
  CapturedStdout(const CapturedStdout&) = delete;
  CapturedStdout& operator=(const CapturedStdout&) = delete;

  // Ends the capture and returns what was written.
  std::string Take() {
    Restore();
    std::string text;
    char buffer[4096];
    off_t at = 0;
    for (;;) {
      const ssize_t n = ::pread(sink_, buffer, sizeof buffer, at);
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
      at += n;
    }
    return text;
  }

 private:
  void Restore() {
    if (saved_ >= 0) {
      std::fflush(stdout);
      ::dup2(saved_, STDOUT_FILENO);
      ::close(saved_);
      saved_ = -1;
    }
  }
  int saved_ = -1;
  int sink_ = -1;
};

// The Failure that work ends with; nullopt when it ends without one.
inline std::optional<Failure> FailureOf(const std::function<void()>& work) {
  try {
    work();
  } catch (const Failure& failure) {
    return failure;
  }
  return std::nullopt;
}

// The message of the Failure that work ends with, or "<no failure>": for
// work done in a child, which hands back text.
inline std::string FailureMessageOf(const std::function<void()>& work) {
  const std::optional<Failure> failure = FailureOf(work);
  return failure ? failure->message : "<no failure>";
}

// A failure report with its address replaced by "XXXX:XXXX", to compare
// where the address itself is not the point.
inline std::string WithoutAddress(std::string report) {
  const std::string marker = " at address ";
  const auto at = report.find(marker);
  if (at != std::string::npos && report.size() >= at + marker.size() + 9) {
    report.replace(at + marker.size(), 9, "XXXX:XXXX");
  }
  return report;
}

// The failure report's address: four upper-case hex digits, ':', four more.
inline bool IsReportAddress(std::string_view text) {
  if (text.size() != 9 || text[4] != ':') return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i != 4 && !((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'A' && text[i] <= 'F'))) return false;
  }
  return true;
}

// Matches a call that ends with a Failure of this message, at an address
// of the report's form:
//   EXPECT_THAT([&] { file.ReadTextRecord(1); }, FailsWith("Bad record length"));
inline auto FailsWith(const std::string& message) {
  return testing::Throws<Failure>(
      testing::AllOf(testing::Field("message", &Failure::message, message),
                     testing::Field("address", &Failure::address, testing::Truly(IsReportAddress))));
}
// The same at this address.
inline auto FailsWith(const std::string& message, const std::string& address) {
  return testing::Throws<Failure>(testing::AllOf(testing::Field("message", &Failure::message, message),
                                                 testing::Field("address", &Failure::address, address)));
}

// The result of work done in a child process.
struct ChildResult {
  bool exitedNormally = false;
  int status = -1;
  std::string text;  // what the work returned, or why it could not run
};

// Runs work in a forked child and hands back the text it returns. A
// ProgramExit that escapes is reported as "<exit>". The child ends with
// _exit, so none of the test framework's own exit handlers run twice.
inline ChildResult RunInChild(const std::function<std::string()>& work) {
  std::fflush(stdout);
  std::fflush(stderr);
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {false, -1, "pipe failed"};
  const pid_t pid = ::fork();
  if (pid < 0) return {false, -1, "fork failed"};
  if (pid == 0) {
    ::close(pipeFds[0]);
    std::string text;
    try {
      text = work();
    } catch (const ProgramExit&) {
      text = "<exit>";
    } catch (const std::exception& e) {
      text = std::string("<exception: ") + e.what() + ">";
    }
    std::string_view rest = text;
    while (!rest.empty()) {
      const ssize_t n = ::write(pipeFds[1], rest.data(), rest.size());
      if (n <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  ChildResult result;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exitedNormally = WIFEXITED(status);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Runs a step over and over, as fast as it can, in a child process while
// the object lives (another program changing a directory under the one
// tested); the step has run once when the constructor returns.
class RepeatingChild {
 public:
  explicit RepeatingChild(const std::function<void()>& step) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      step();
      (void)!::write(ready[1], "r", 1);
      for (;;) step();
    }
    ::close(ready[1]);
    char r;
    const bool started = pid_ > 0 && ::read(ready[0], &r, 1) == 1;
    ::close(ready[0]);
    if (!started) {
      Stop();
      throw std::runtime_error("the repeating child did not start");
    }
  }
  ~RepeatingChild() { Stop(); }
  RepeatingChild(const RepeatingChild&) = delete;
  RepeatingChild& operator=(const RepeatingChild&) = delete;

 private:
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  pid_t pid_ = -1;
};

// Runs work in a child process whose current directory is a fresh tmpfs
// mounted with the given options ("size=16k", "nr_inodes=8") in a mount
// namespace of its own, so that the test sees a real full file system and
// no one else sees the mount. Needs the superuser, or else an unprivileged
// user namespace; without either the result's text begins with "<skip: ".
inline ChildResult RunOnSmallTmpfs(const std::string& options, const std::function<std::string()>& work) {
  const std::string where = std::filesystem::current_path().string();
  return RunInChild([&]() -> std::string {
    if (::geteuid() == 0) {
      if (::unshare(CLONE_NEWNS) != 0)
        return std::string("<no mount namespace: ") + std::strerror(errno) + ">";
    } else {
      const uid_t uid = ::geteuid();
      const gid_t gid = ::getegid();
      if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        return "<skip: mounting a small tmpfs needs the superuser or user namespaces>";
      }
      const auto put = [](const char* file, const std::string& text) {
        const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(fd);
        return ok;
      };
      if (!put("/proc/self/setgroups", "deny") ||
          !put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
          !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
        return "<skip: cannot map the user namespace>";
      }
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return std::string("<cannot make mounts private: ") + std::strerror(errno) + ">";
    }
    if (::mount("kavro-test", where.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
      return std::string("<cannot mount tmpfs: ") + std::strerror(errno) + ">";
    }
    if (::chdir(where.c_str()) != 0) return "<cannot enter the tmpfs>";
    return work();
  });
}

// Fills the current file system until it takes no further byte.
inline void FillFileSystem() {
  const int fd = ::open("filler", O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return;
  const std::string chunk(4096, 'f');
  while (::write(fd, chunk.data(), chunk.size()) > 0) {
  }
  while (::write(fd, "f", 1) > 0) {
  }
  ::close(fd);
}

// Fills the file system's table of files until it takes no further entry.
inline void FillFileTable() {
  for (int i = 0;; ++i) {
    const int fd = ::open(("entry" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return;
    ::close(fd);
  }
}

// Gives up the rights of the superuser for the rest of the (child) process,
// so that file permissions hold for it. True when it worked or was not
// needed.
inline bool DropToUnprivilegedUser() {
  if (::geteuid() != 0) return true;
  if (::setgroups(0, nullptr) != 0) return false;
  if (::setresgid(kNogroup, kNogroup, kNogroup) != 0) return false;
  if (::setresuid(kNobody, kNobody, kNobody) != 0) return false;
  return ::geteuid() == kNobody;
}

// A lock on a whole file held by another process, as a game, a file server
// (Samba) or another node's KAVRO holds one: a forked child takes a POSIX
// record lock on the file, of the classic process kind or on its open file
// description, and keeps it until Release, or until holdFor has passed
// when one is given (it then gives it back and ends by itself).
class LockHeldElsewhere {
 public:
  enum class Kind { kClassic, kOpenFileDescription };
  explicit LockHeldElsewhere(const std::string& path, short type = F_WRLCK, Kind kind = Kind::kClassic,
                             std::optional<std::chrono::milliseconds> holdFor = std::nullopt) {
    int ready[2], release[2];
    if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe failed");
    }
    const int holdMillis = holdFor ? static_cast<int>(holdFor->count()) : -1;
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      const int fd = ::open(path.c_str(), type == F_RDLCK ? O_RDONLY : O_RDWR);
      flock lock{};
      lock.l_type = type;
      lock.l_whence = SEEK_SET;
      const int command = kind == Kind::kClassic ? F_SETLK : F_OFD_SETLK;
      const char taken = fd >= 0 && ::fcntl(fd, command, &lock) == 0 ? 'y' : 'n';
      if (::write(ready[1], &taken, 1) != 1 || taken != 'y') ::_exit(1);
      // Until the parent lets go (closes its end), or the time is up.
      pollfd wait{release[0], POLLIN, 0};
      while (::poll(&wait, 1, holdMillis) < 0 && errno == EINTR) {
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char taken = 'n';
    held_ = ::read(ready[0], &taken, 1) == 1 && taken == 'y';
    ::close(ready[0]);
  }
  ~LockHeldElsewhere() { Release(); }
  LockHeldElsewhere(const LockHeldElsewhere&) = delete;
  LockHeldElsewhere& operator=(const LockHeldElsewhere&) = delete;

  // Whether the child took the lock.
  bool held() const { return held_; }
  // Gives the lock back and waits until it is given back.
  void Release() {
    if (pid_ <= 0) return;
    ::close(release_);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool held_ = false;
};

// Whether another process could take a write lock on the file now, of the
// classic kind and on an open file description of its own: "free", or
// "held" (a lock of this process's own keeps it out) or why it could not
// tell.
inline std::string LockStateSeenElsewhere(const std::string& path) {
  return RunInChild([&]() -> std::string {
           const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
           if (fd < 0) return "<cannot open>";
           std::string seen;
           for (const int command : {F_SETLK, F_OFD_SETLK}) {
             flock lock{};
             lock.l_type = F_WRLCK;
             lock.l_whence = SEEK_SET;
             if (::fcntl(fd, command, &lock) == 0) {
               lock.l_type = F_UNLCK;
               ::fcntl(fd, command, &lock);
               seen += seen.empty() ? "free" : ",free";
             } else {
               seen += std::string(seen.empty() ? "" : ",") +
                       (errno == EAGAIN || errno == EACCES ? "held" : std::strerror(errno));
             }
           }
           ::close(fd);
           return seen == "free,free" ? "free" : seen == "held,held" ? "held" : seen;
         })
      .text;
}

}  // namespace test_support

#endif  // KAVRO_TESTS_SUPPORT_DATA_FILE_TEST_SUPPORT_H_
