/*
 * Mounts tiny tmpfs file systems in a mount namespace of their own and fills them until the kernel
 * refuses more. A namespace is entered first and its mounts made private next, and only then is a
 * SmallDisk mounted, so that the mount does not spread to the rest of the machine.
 * EnterPrivateMountNamespace does this for the calling process and remembers the outcome, while
 * RunOnSmallTmpfs does it afresh in a child and leaves the caller's mounts alone.
 */
#include "tests/support/small_disk.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace test_support {

namespace {

// Reads errno, so it has to come right after the failed system call.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Mounts made from here on are this process's own; "" when that worked,
// else why not.
std::string MakeMountsPrivate() {
  // A new namespace starts as a copy that keeps shared propagation, so without this a tmpfs
  // mounted here could still show up outside.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return std::string("cannot make the mounts private: ") + std::strerror(errno);
  }
  return "";
}

// As an unprivileged user: a user namespace in which this user is root,
// with a mount namespace of its own.
std::string EnterUserNamespace() {
  // Read before unshare: inside the new namespace these ids have no mapping yet and would read as
  // the overflow id.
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
  // The order matters: without privilege, gid_map can be written only after setgroups is denied. A
  // map line such as "0 1000 1" makes user 1000 outside appear as 0 inside, for one id.
  if (!put("/proc/self/setgroups", "deny") || !put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
      !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
    return "<skip: cannot map the user namespace>";
  }
  return "";
}

}  // namespace

bool EnterPrivateMountNamespace(std::string* why) {
  // Both outcomes are kept for the life of the process: a success is not repeated, and a failure
  // gives the same reason again.
  static bool entered = false;
  static std::string reason;
  if (entered) return true;
  if (!reason.empty()) {
    *why = reason;
    return false;
  }
  if (::unshare(CLONE_NEWNS) != 0) {
    reason = std::string("cannot make a private mount namespace (needs root): ") + std::strerror(errno);
  } else {
    reason = MakeMountsPrivate();
    entered = reason.empty();
  }
  if (entered) return true;
  *why = reason;
  return false;
}

SmallDisk::SmallDisk(std::string path, const std::string& options) : path_(std::move(path)) {
  if (::mkdir(path_.c_str(), 0755) != 0 && errno != EEXIST) Fail("mkdir " + path_);
  if (::mount("kavro-small-disk", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    Fail("mount tmpfs " + options);
  }
}

// A detaching unmount works even while the tmpfs is still the current directory, as it is when
// RunOnSmallTmpfs returns from its work.
SmallDisk::~SmallDisk() { ::umount2(path_.c_str(), MNT_DETACH); }

ChildResult RunOnSmallTmpfs(const std::string& options, const std::function<std::string()>& work) {
  const std::string where = std::filesystem::current_path().string();
  return RunInChild([&]() -> std::string {
    if (::geteuid() == 0) {
      if (::unshare(CLONE_NEWNS) != 0)
        return std::string("<no mount namespace: ") + std::strerror(errno) + ">";
    } else if (const std::string why = EnterUserNamespace(); !why.empty()) {
      return why;
    }
    if (const std::string why = MakeMountsPrivate(); !why.empty()) return "<" + why + ">";
    const SmallDisk disk(where, options);
    // Mounting over the current directory does not move the process, which still stands in the
    // directory beneath, so it enters again by path.
    if (::chdir(where.c_str()) != 0) return "<cannot enter the tmpfs>";
    return work();
  });
}

unsigned long FillUp(const std::string& directory) {
  const std::string path = directory + "/filler";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Fail("create " + path);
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

void FillFileTable() {
  for (int i = 0;; ++i) {
    // Closed again at once, so that the table of files runs out and not the process's descriptors.
    const int fd = ::open(("entry" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return;
    ::close(fd);
  }
}

}  // namespace test_support
