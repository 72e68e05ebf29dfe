#ifndef KAVRO_TESTS_SUPPORT_HELD_FILES_H_
#define KAVRO_TESTS_SUPPORT_HELD_FILES_H_

// Files that another program holds: a POSIX record lock taken by another
// process, a look at whether another process could lock a file, and a
// lease as a file server takes one.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "tests/support/child_process.h"

namespace test_support {

// A lock on a whole file held by another process, as a game, a file server
// (Samba) or another node's KAVRO holds one: a forked child takes a POSIX
// record lock on the file, of the classic process kind or on its open file
// description, and keeps it until Release. (A lock given back after a
// while is given back by the test once the other side is seen waiting:
// a time counted from here could run out before that side even tries.)
class LockHeldElsewhere {
 public:
  enum class Kind { kClassic, kOpenFileDescription };
  explicit LockHeldElsewhere(const std::string& path, short type = F_WRLCK, Kind kind = Kind::kClassic) {
    int ready[2], release[2];
    if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe failed");
    }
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
      // Until the parent lets go (closes its end).
      pollfd wait{release[0], POLLIN, 0};
      while (::poll(&wait, 1, -1) < 0 && errno == EINTR) {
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

// A lease on a file, as a file server (Samba, say) takes one for a client
// that has the file open: while it is held, an open that conflicts with it
// (any open for writing under a read lease; any open at all under a write
// lease) does not succeed at once but waits for the holder to give way.
// Other programs (another process) meet it; this process holds it.
class Lease {
 public:
  Lease(const std::string& path, bool write) {
    // The holder is told of a conflicting open by SIGIO, which would end it.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGIO, &ignore, &previous_);
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0 || ::fcntl(fd_, F_SETLEASE, write ? F_WRLCK : F_RDLCK) != 0) {
      why_ = "cannot take a lease on " + path + ": " + std::strerror(errno);
    }
  }
  ~Lease() {
    if (fd_ >= 0) {
      ::fcntl(fd_, F_SETLEASE, F_UNLCK);
      ::close(fd_);
    }
    ::sigaction(SIGIO, &previous_, nullptr);
  }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  // Empty when the lease is held; else why it could not be taken.
  const std::string& why() const { return why_; }

 private:
  int fd_ = -1;
  std::string why_;
  struct sigaction previous_ {};
};

}  // namespace test_support

#endif  // KAVRO_TESTS_SUPPORT_HELD_FILES_H_
