#include "common/files/posix/open_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// How often a name that turns from a link into a file and back between two
// looks is looked at again before it is refused.
constexpr int kLooks = 4;
// At most this many links on one way, as the kernel allows (MAXSYMLINKS):
// more, or a loop, fails with ELOOP.
constexpr int kMostLinks = 40;

// The rule that refused the open under way, if one did (the programs open
// their files on one thread; each thread keeps its own).
thread_local const char* refusal = nullptr;

// Fails with `error`; `rule`, when given, is the rule of the program's own
// that refused.
int Fail(int error, const char* rule = nullptr) {
  refusal = rule;
  errno = error;
  return -1;
}

// A descriptor closed when the object goes (AT_FDCWD, the current
// directory, is none).
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Reset(); }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void Reset() {
    if (fd_ >= 0) {
      const int error = errno;
      ::close(fd_);
      errno = error;
    }
    fd_ = -1;
  }

 private:
  int fd_;
};

int OpenAt(int directory, const char* name, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::openat(directory, name, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// "/proc/self/fd/N": the file that descriptor N stands for.
struct SelfFd {
  explicit SelfFd(int fd) { std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd); }
  char path[32];
};

// The path from the root by which descriptor fd was opened, as /proc shows
// it; empty without /proc.
std::string PathOf(int fd) {
  char path[PATH_MAX];
  if (fd == AT_FDCWD) return ::getcwd(path, sizeof path) != nullptr ? path : "";
  const ssize_t length = ::readlink(SelfFd(fd).path, path, sizeof path);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof path) return "";
  return std::string(path, static_cast<size_t>(length));
}

bool IsTrusted(uid_t owner) { return owner == ::geteuid() || owner == 0; }

// The directory that a component is looked up in, held open (O_PATH; the
// current directory is held by the process) so that the path to it may
// change meanwhile without changing where the next component is found.
struct Place {
  Fd fd;
  struct stat status {};
};

// Whether `entry`, which fd was opened by `name` in `directory` and which
// then had one name, had no name but that one. It had, if that name is
// still the file's, where it was: a removed name never comes back (a link
// made again is a new name), and a name moved away cannot come back while
// it is being removed elsewhere. The count of names drops a moment before
// the removed name is seen to be gone, but all the while the directory is
// locked, so a read of the directory, which waits for that lock, comes
// between the two looks. Only /proc shows the name of an open file:
// without it the answer is no.
bool HadOnlyThisName(int fd, const Place& directory, const std::string& name, const struct stat& entry) {
  if (entry.st_nlink != 1) return false;
  const Fd listing(OpenAt(directory.fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (listing.get() < 0) return false;
  char entries[512];
  if (::getdents64(listing.get(), entries, sizeof entries) < 0) return false;
  const std::string where = PathOf(directory.fd.get());
  const std::string path = PathOf(fd);
  if (where.empty() || path.empty()) return false;
  return path == (where == "/" ? where : where + "/") + name;
}

// Whether the directory entry `name` (a file, or a link not yet followed)
// can be taken as its directory's own. Anyone who may write the directory
// can give a file of someone else's one more name there (where
// fs.protected_hardlinks is off), a file of root's or a link of root's
// among them, one of the program's own user's as well: a second name of
// the sysop's ~/.ssh/authorized_keys would have the poster append to it.
// An entry is taken when the only one who can have made it, the
// directory's owner, is the program's user, root or the entry's owner;
// else only when it has no other name. This holds in every directory on
// the way, not only in the game's: a link of root's into the board user's
// directory leads to what the board user keeps there.
bool IsOwnEntry(int fd, const Place& directory, const std::string& name, const struct stat& entry) {
  const struct stat& dir = directory.status;
  const bool onlyTheOwnerWrites = (dir.st_mode & (S_IWGRP | S_IWOTH)) == 0;
  const bool ownerTrusted = dir.st_uid == entry.st_uid || IsTrusted(dir.st_uid);
  if (onlyTheOwnerWrites && ownerTrusted) return true;
  return HadOnlyThisName(fd, directory, name, entry);
}

// The rules' refusals, as the diagnostic line names them.
constexpr char kUntrustedLink[] = "a link of another user's to a file not theirs";
constexpr char kUntrustedLinkOnTheWay[] = "a link of another user's on the way, to what is not theirs";
constexpr char kUntrustedLinkWithoutProc[] =
    "a link's end in another user's directory, not opened without /proc";
constexpr char kSecondName[] = "a second name (hard link) in a directory that others may write";
constexpr char kLinkToNothing[] = "a link to a missing file, which is not created through it";
constexpr char kChangingName[] = "a name that keeps changing between a link and a file";

// Opens, with these flags, the file that `end` (an O_PATH descriptor,
// which opened nothing) stands for: through /proc that very file. Without
// /proc it is opened again by its name in the directory held open, and
// kept when it is still the same file, but only where no one may change
// that directory but its owner, and that owner is the program's user, root
// or the file's owner: anyone else could by then hold anything under the
// name, and even an open that is undone can have an effect (a device's).
int Reopen(int end, const struct stat& endStatus, const Place& directory, const std::string& name,
           int flags) {
  int fd = OpenAt(AT_FDCWD, SelfFd(end).path, flags);
  if (fd >= 0 || errno != ENOENT) return fd;
  const struct stat& dir = directory.status;
  const bool onlyTheOwnerWrites = (dir.st_mode & (S_IWGRP | S_IWOTH)) == 0;
  if (!onlyTheOwnerWrites || !(IsTrusted(dir.st_uid) || dir.st_uid == endStatus.st_uid)) {
    return Fail(EACCES, kUntrustedLinkWithoutProc);
  }
  Fd again(OpenAt(directory.fd.get(), name.c_str(), flags | O_NOFOLLOW));
  if (again.get() < 0) return -1;
  struct stat opened;
  if (::fstat(again.get(), &opened) != 0) return -1;
  if (!SameFile(opened, endStatus)) return Fail(EACCES, kChangingName);
  return again.release();
}

// A link met on the way whose owner is neither the program's user nor
// root: it is followed only to something of its owner's own, judged once
// the components that its target put in front of the rest are used up.
struct ForeignLink {
  uid_t owner;
  bool isTheName;         // the name's own link, not one met on the way
  std::size_t restAfter;  // the count of components left once its target is resolved
};

// The components still to be resolved, the next one last (so that a link's
// target goes in front of the rest at the cheap end).
using Components = std::vector<std::string>;

// Puts the components of a path in front of the rest; empty ones and "."
// are left out.
void PutInFront(Components& rest, std::string_view path) {
  std::size_t end = path.size();
  for (;;) {
    const std::size_t slash = end == 0 ? std::string_view::npos : path.rfind('/', end - 1);
    const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") rest.emplace_back(part);
    if (slash == std::string_view::npos) return;
    end = slash;
  }
}

enum class Outcome { kDone, kLookAgain };

// Resolves `name` from the current directory one component at a time, each
// opened as itself (O_PATH | O_NOFOLLOW) from the directory held before it,
// so that no step is taken by the system unjudged and a name changed
// meanwhile changes nothing already judged. Every link met on the way, one
// to a directory as well as the last, is judged by the same rules: its
// entry must be its directory's own (IsOwnEntry), and a link of anyone but
// the program's user or root must lead to something of its owner's; so must
// every link that such a link leads through. A link of a trusted owner lends
// nothing to what it leads into: the file at its end is judged in its own
// directory as the game directory's are. Directories on the way are not
// held to their owners otherwise (a root-made directory in the board user's
// home must keep working): a directory has one name, no second one can be
// made, and moving it into another directory needs the right to write it
// (its ".." changes), so a directory of someone else's reaches the way only
// under a new name in the directory it already was in.
Outcome Resolve(const std::string& name, int how, mode_t mode, int& result) {
  result = -1;
  Place place;
  // The game directory is the current one, as it is: no descriptor of its
  // own, so that a name of it takes no more descriptors than its file.
  place.fd = Fd(AT_FDCWD);
  if (::fstatat(AT_FDCWD, "", &place.status, AT_EMPTY_PATH) != 0) return Outcome::kDone;
  Components rest;
  PutInFront(rest, name);
  if (rest.empty()) {
    Fail(EISDIR);
    return Outcome::kDone;
  }
  std::vector<ForeignLink> foreign;
  bool throughLink = false;
  int links = 0;
  // Whether every foreign link whose target has been used up led to what
  // `status` stands for, something of its owner's; else the rule refusing.
  const auto notOwned = [&](const struct stat& status) -> const char* {
    while (!foreign.empty() && foreign.back().restAfter == rest.size()) {
      if (foreign.back().owner != status.st_uid) {
        return foreign.back().isTheName ? kUntrustedLink : kUntrustedLinkOnTheWay;
      }
      foreign.pop_back();
    }
    return nullptr;
  };

  while (!rest.empty()) {
    const std::string component = std::move(rest.back());
    rest.pop_back();
    const bool last = rest.empty();
    if (last && !throughLink) {
      // The name itself: opened where it is, created there when asked, and
      // never followed by the system: a link fails with ELOOP here and is
      // judged on its own.
      // A file that this open created has no other name.
      const bool created = (how & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
      if (!created) {
        // A second name is refused before the file is opened at all: even
        // an open that is undone can act on what it opens (a device's). It
        // is judged again once open, in case the name changed meanwhile.
        const Fd look(OpenAt(place.fd.get(), component.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat seen;
        if (look.get() >= 0 && ::fstat(look.get(), &seen) == 0 && !S_ISLNK(seen.st_mode) &&
            !S_ISDIR(seen.st_mode) && !IsOwnEntry(look.get(), place, component, seen)) {
          Fail(EACCES, kSecondName);
          return Outcome::kDone;
        }
      }
      Fd fd(OpenAt(place.fd.get(), component.c_str(), how | O_NOFOLLOW, mode));
      if (fd.get() >= 0) {
        struct stat st;
        if (::fstat(fd.get(), &st) != 0) return Outcome::kDone;
        if (S_ISDIR(st.st_mode)) {
          Fail(EISDIR);
          return Outcome::kDone;
        }
        if (!created && !IsOwnEntry(fd.get(), place, component, st)) {
          Fail(EACCES, kSecondName);
          return Outcome::kDone;
        }
        result = fd.release();
        return Outcome::kDone;
      }
      if (errno != ELOOP) return Outcome::kDone;
    }
    // A directory on the way is opened as one first, which mounts it where
    // it is an automount point (a share mounted when first used); a look
    // that opens nothing would find only the empty place it is mounted on.
    Fd entry(last ? -1
                  : OpenAt(place.fd.get(), component.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
    if (entry.get() < 0 && (last || errno == ENOTDIR || errno == ELOOP)) {
      entry = Fd(OpenAt(place.fd.get(), component.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    }
    if (entry.get() < 0) {
      // The name that was a link a moment ago is gone: looked at again.
      if (last && !throughLink && errno == ENOENT) return Outcome::kLookAgain;
      if (throughLink && errno == ENOENT) refusal = kLinkToNothing;
      return Outcome::kDone;
    }
    struct stat st;
    if (::fstat(entry.get(), &st) != 0) return Outcome::kDone;
    if (S_ISLNK(st.st_mode)) {
      if (!IsOwnEntry(entry.get(), place, component, st)) {
        Fail(EACCES, kSecondName);
        return Outcome::kDone;
      }
      if (++links > kMostLinks) {
        Fail(ELOOP);
        return Outcome::kDone;
      }
      char target[PATH_MAX];
      const ssize_t length = ::readlinkat(entry.get(), "", target, sizeof target);
      if (length <= 0 || static_cast<size_t>(length) >= sizeof target) {
        Fail(length < 0 ? errno : ENAMETOOLONG);
        return Outcome::kDone;
      }
      const std::string_view path(target, static_cast<size_t>(length));
      if (!IsTrusted(st.st_uid)) foreign.push_back({st.st_uid, !throughLink, rest.size()});
      PutInFront(rest, path);
      throughLink = true;
      if (path.front() == '/') {
        Place root;
        root.fd = Fd(OpenAt(AT_FDCWD, "/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (root.fd.get() < 0 || ::fstat(root.fd.get(), &root.status) != 0) return Outcome::kDone;
        place = std::move(root);
      }
      // A link to the root itself ends where its target begins.
      if (const char* rule = notOwned(place.status)) {
        Fail(EACCES, rule);
        return Outcome::kDone;
      }
      if (rest.empty()) {
        Fail(EISDIR);
        return Outcome::kDone;
      }
      continue;
    }
    if (const char* rule = notOwned(st)) {
      Fail(EACCES, rule);
      return Outcome::kDone;
    }
    if (S_ISDIR(st.st_mode)) {
      if (last) {
        Fail(EISDIR);
        return Outcome::kDone;
      }
      place.fd = std::move(entry);
      place.status = st;
      continue;
    }
    if (!last) {
      Fail(ENOTDIR);
      return Outcome::kDone;
    }
    // The file at the end of a link: judged in its own directory, then
    // exactly the file judged is opened. Nothing is created through a
    // link: one that leads nowhere failed above.
    if (!IsOwnEntry(entry.get(), place, component, st)) {
      Fail(EACCES, kSecondName);
      return Outcome::kDone;
    }
    result = Reopen(entry.get(), st, place, component, how & ~(O_CREAT | O_EXCL));
    return Outcome::kDone;
  }
  // The way ended at a directory.
  Fail(EISDIR);
  return Outcome::kDone;
}

// OpenGameFile; `refusal` says which rule refused, if one did.
int OpenByRules(const std::string& name, int flags, mode_t mode) {
  const int how = flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  for (int look = 0; look < kLooks; ++look) {
    refusal = nullptr;
    int fd = -1;
    if (Resolve(name, how, mode, fd) == Outcome::kLookAgain) continue;
    if (fd < 0) return -1;
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
  }
  return Fail(ELOOP, kChangingName);
}

}  // namespace

int OpenGameFile(const std::string& name, int flags, mode_t mode, std::string* rule) {
  const int fd = OpenByRules(name, flags, mode);
  if (rule != nullptr) {
    const int error = errno;
    *rule = fd < 0 && refusal != nullptr ? refusal : "";
    errno = error;
  }
  return fd;
}
