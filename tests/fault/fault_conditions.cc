/*
 * Sets up operating-system faults for tests and starts programs under them. A test enters the
 * private mount namespace first, then mounts a small tmpfs and fills it, so the mounts stay out of
 * the rest of the system. The set-up helpers throw through Fail, while the namespace and lease
 * code hands back a reason, so that a test can skip. The command-line helpers run nothing
 * themselves: they prefix an argument list that RunWithStreams or another runner then starts.
 */
#include "tests/fault/fault_conditions.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

// Reads errno, so it must come straight after the failed call.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

bool EnterPrivateMountNamespace(std::string* why) {
  // The outcome is kept for the life of the process: a later call returns the first success or
  // repeats the first reason without trying again.
  static bool entered = false;
  static std::string reason;
  if (entered) return true;
  if (!reason.empty()) {
    *why = reason;
    return false;
  }
  if (::unshare(CLONE_NEWNS) != 0) {
    reason = std::string("cannot make a private mount namespace (needs root): ") + std::strerror(errno);
  } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    // A new namespace keeps the propagation type of the mounts it copies, so without this step a
    // tmpfs mounted under a shared mount would also appear outside.
    reason = std::string("cannot make the mounts private: ") + std::strerror(errno);
  } else {
    entered = true;
    return true;
  }
  *why = reason;
  return false;
}

SmallDisk::SmallDisk(std::string path, const std::string& options) : path_(std::move(path)) {
  // A directory that is already there serves as the mount point.
  if (::mkdir(path_.c_str(), 0755) != 0 && errno != EEXIST) Fail("mkdir " + path_);
  if (::mount("kavro-small-disk", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    Fail("mount tmpfs " + options);
  }
}

// The lazy unmount succeeds even while a file on the disk is still open.
SmallDisk::~SmallDisk() { ::umount2(path_.c_str(), MNT_DETACH); }

unsigned long FillUp(const std::string& directory) {
  const std::string path = directory + "/filler";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Fail("create " + path);
  // Whole blocks, then single bytes, so that no room is left in any block.
  const std::string block(4096, 'f');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  while (::write(fd, "f", 1) > 0) {
  }
  ::close(fd);
  struct statvfs fs {};
  if (::statvfs(directory.c_str(), &fs) != 0) Fail("statvfs " + directory);
  return fs.f_bfree;
}

void MakeFifo(const std::string& path) {
  if (::mkfifo(path.c_str(), 0666) != 0) Fail("mkfifo " + path);
}

void MakeSymlink(const std::string& target, const std::string& path) {
  if (::symlink(target.c_str(), path.c_str()) != 0) Fail("symlink " + path);
}

Lease::Lease(const std::string& path, bool write) {
  // The holder is told of a conflicting open by SIGIO, which would end it.
  ::signal(SIGIO, SIG_IGN);
  // The kernel grants a read lease only on a descriptor opened for reading only.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0 || ::fcntl(fd_, F_SETLEASE, write ? F_WRLCK : F_RDLCK) != 0) {
    why_ = "cannot take a lease on " + path + ": " + std::strerror(errno);
  }
}

Lease::~Lease() {
  if (fd_ < 0) return;
  ::fcntl(fd_, F_SETLEASE, F_UNLCK);
  ::close(fd_);
}

std::vector<std::string> AsNobody(std::vector<std::string> argv) {
  std::vector<std::string> command = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
  command.insert(command.end(), argv.begin(), argv.end());
  return command;
}

std::vector<std::string> WithOpenFileLimit(int limit, std::vector<std::string> argv) {
  const std::string both = std::to_string(limit);
  // Soft and hard limit are set alike, 5 giving "--nofile=5:5", so an unprivileged program cannot
  // raise its own limit.
  std::vector<std::string> command = {"prlimit", "--nofile=" + both + ":" + both, "--"};
  command.insert(command.end(), argv.begin(), argv.end());
  return command;
}

void KeepDescriptorsFromChildren() {
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) Fail("opendir /proc/self/fd");
  std::vector<int> fds;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] != '.') fds.push_back(std::atoi(entry->d_name));
  }
  ::closedir(dir);
  // The list also holds the descriptor of the directory stream, closed by now; fcntl merely fails
  // on it.
  for (int fd : fds) {
    if (fd > STDERR_FILENO) ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
  }
}

int RunWithStreams(const std::vector<std::string>& argv, const std::string& directory, std::string_view input,
                   Streams streams) {
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) Fail("pipe");
  // Small inputs, which the pipe holds whole.
  if (::write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) Fail("write");
  ::close(in[1]);
  // With the last read end closed before the fork, the child's first write already meets a broken
  // pipe.
  if (streams == Streams::kOutputGone) ::close(out[0]);
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    if (streams == Streams::kInputClosed) ::close(STDIN_FILENO);
    if (streams == Streams::kOutputClosed) ::close(STDOUT_FILENO);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  if (streams != Streams::kOutputGone) {
    char buffer[4096];
    // Reading to the end keeps a child with much output from blocking on a full pipe.
    while (::read(out[0], buffer, sizeof buffer) > 0) {
    }
    ::close(out[0]);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // Death by SIGPIPE, signal 13, gives 141.
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}
