#include "common/files/posix/open_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// How often a name that is made by someone else between the look that
// found it missing and its creation is looked at again before it is
// refused.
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

// The same for a step that tells only whether it went on.
bool Refuse(int error, const char* rule = nullptr) {
  Fail(error, rule);
  return false;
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

// "/proc/self/fd/N": the file that descriptor N stands for. Written by
// hand: every open of a posting run names one.
struct SelfFd {
  explicit SelfFd(int fd) {
    static constexpr char kPrefix[] = "/proc/self/fd/";
    char digits[12];
    int count = 0;
    for (unsigned n = static_cast<unsigned>(fd); count == 0 || n != 0; n /= 10) {
      digits[count++] = static_cast<char>('0' + n % 10);
    }
    std::memcpy(path, kPrefix, sizeof kPrefix - 1);
    char* at = path + sizeof kPrefix - 1;
    while (count > 0) *at++ = digits[--count];
    *at = '\0';
  }
  char path[32];
};

bool IsTrusted(uid_t owner) { return owner == ::geteuid() || owner == 0; }

// No one but its owner may change what the directory holds.
bool OnlyTheOwnerWrites(const struct stat& directory) {
  return (directory.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Its group or anyone may rename, replace or swap any entry of the
// directory: it may be written by others than its owner, and it is not
// sticky (where only an entry's owner may move it).
bool AnyoneMayMoveEntries(const struct stat& directory) {
  return !OnlyTheOwnerWrites(directory) && (directory.st_mode & S_ISVTX) == 0;
}

// The directory that a component is looked up in, held open (O_PATH; the
// current directory is held by the process) so that the path to it may
// change meanwhile without changing where the next component is found.
struct Place {
  Fd fd;
  struct stat status {};
};

// The rules' refusals, as the diagnostic line names them.
constexpr char kUntrustedLink[] = "a link of another user's to a file not theirs";
constexpr char kUntrustedDirectoryLink[] = "a link of another user's to a directory not theirs";
constexpr char kUntrustedLinkOnTheWay[] = "a link of another user's on the way, to what is not theirs";
constexpr char kLinkInOthersDirectory[] = "a link in another user's directory, to what is not theirs";
constexpr char kLinkInSharedDirectory[] = "a link in a directory that its group or others may write";
constexpr char kSecondName[] = "a second name (hard link) in a directory that others may write";
constexpr char kUncountedNames[] = "a file whose names cannot be counted, in a directory that cannot be read";
constexpr char kNamesUncountedWithoutProc[] =
    "a file or link in a directory that others may write, whose names cannot be counted without /proc";
constexpr char kNamesUncountedTooDeep[] =
    "a file or link in a directory that others may write, whose names cannot be counted at this depth";
constexpr char kLinkToNothing[] = "a link to a missing file, which is not created through it";
constexpr char kChangingName[] = "a name that kept changing while it was looked at";

// What the entry is when it is no regular file: only a regular file holds
// records or news, and opening anything else can have effects of its own
// (a device's, a FIFO's).
const char* NotARegularFile(mode_t mode) {
  if (S_ISREG(mode)) return nullptr;
  if (S_ISFIFO(mode)) return "a FIFO, not a regular file";
  if (S_ISCHR(mode)) return "a character device, not a regular file";
  if (S_ISBLK(mode)) return "a block device, not a regular file";
  if (S_ISSOCK(mode)) return "a socket, not a regular file";
  return "not a regular file";
}

// The path from the root by which descriptor fd was opened, as /proc shows
// it (the current directory's as the system tells it); empty with errno
// set where it cannot be told: ENOENT without /proc, ENAMETOOLONG in a
// directory too deep for a path.
std::string PathOf(int fd) {
  char path[PATH_MAX];
  if (fd == AT_FDCWD) return ::getcwd(path, sizeof path) != nullptr ? path : "";
  const ssize_t length = ::readlink(SelfFd(fd).path, path, sizeof path);
  if (length <= 0) return "";
  if (static_cast<size_t>(length) >= sizeof path) {
    errno = ENAMETOOLONG;
    return "";
  }
  return std::string(path, static_cast<size_t>(length));
}

// Why PathOf could not tell the path of fd, as a refusal's rule.
const char* Untold(int fd) {
  if (errno == ERANGE || errno == ENAMETOOLONG) return kNamesUncountedTooDeep;
  if (fd != AT_FDCWD && errno == ENOENT) return kNamesUncountedWithoutProc;
  return kChangingName;  // the current directory removed meanwhile
}

// Whether `entry`, which fd was opened by `name` in `directory`, has no
// name but that one; else the rule that refuses it. It has, if it had one
// name and that name is still the file's, where it was: a removed name
// never comes back (a link made again is a new name), and a name moved
// away cannot come back while it is being removed elsewhere. The count of
// names drops a moment before a removed name is gone, but all the while
// the directory is locked, so a read of the directory, which waits for
// that lock, comes between the two looks. Only /proc shows the name of an
// open file (a second look at the name could meet a new link to the same
// file, in the moment of its own removal), and only while the path fits:
// where it cannot say, the rule says why.
const char* NamesRefusal(int fd, const Place& directory, const std::string& name, const struct stat& entry) {
  if (entry.st_nlink != 1) return kSecondName;
  const Fd listing(OpenAt(directory.fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  char entries[512];
  if (listing.get() < 0 || ::getdents64(listing.get(), entries, sizeof entries) < 0) return kUncountedNames;
  const std::string where = PathOf(directory.fd.get());
  if (where.empty()) return Untold(directory.fd.get());
  const std::string path = PathOf(fd);
  if (path.empty()) return Untold(fd);
  return path == (where == "/" ? where : where + "/") + name ? nullptr : kSecondName;
}

// Whether the directory entry `name` (a file, or a link not yet followed)
// can be taken as its directory's own; else the rule that refuses it.
// Anyone who may write the directory can give a file of someone else's one
// more name there (where fs.protected_hardlinks is off), a file of root's
// or a link of root's among them, one of the program's own user's as well:
// a second name of the sysop's ~/.ssh/authorized_keys would have the
// poster append to it. An entry is taken when the only one who can have
// made it, the directory's owner, is the program's user, root or the
// entry's owner; else only when it has no other name. This holds in every
// directory on the way, not only in the game's: a link of root's into the
// board user's directory leads to what the board user keeps there.
const char* EntryRefusal(int fd, const Place& directory, const std::string& name, const struct stat& entry) {
  const struct stat& dir = directory.status;
  if (OnlyTheOwnerWrites(dir) && (dir.st_uid == entry.st_uid || IsTrusted(dir.st_uid))) return nullptr;
  return NamesRefusal(fd, directory, name, entry);
}

// Opens, with these flags, the file that `end` (an O_PATH descriptor,
// which opened nothing) stands for: through /proc that very file, so that
// nothing put under its name since it was judged is ever opened, not even
// for a moment (an open that is undone can have an effect: a device's).
// Without /proc it is opened by its name again, in the directory held
// open, and kept only when it is still the same file; a name that others
// may change has been refused by then (EntryRefusal cannot count its
// names without /proc).
int Reopen(int end, const struct stat& endStatus, const Place& directory, const std::string& name,
           int flags) {
  int fd = OpenAt(AT_FDCWD, SelfFd(end).path, flags);
  if (fd >= 0 || errno != ENOENT) return fd;
  Fd again(OpenAt(directory.fd.get(), name.c_str(), flags | O_NOFOLLOW));
  if (again.get() < 0) return -1;
  struct stat opened;
  if (::fstat(again.get(), &opened) != 0) return -1;
  if (!SameFile(opened, endStatus)) return Fail(EACCES, kChangingName);
  return again.release();
}

// A link followed on the way leaves a condition on what its target ends
// at: it must be `owner`'s, else `rule` refuses it. Judged once the
// components that the target put in front of the rest are used up.
struct LinkEnd {
  uid_t owner;
  const char* rule;
  std::size_t restAfter;  // the count of components left once the target is resolved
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
enum class Want { kFile, kDirectory };

// Resolves a name one component at a time, each opened as itself (O_PATH |
// O_NOFOLLOW) from the directory held before it, so that no step is taken
// by the system unjudged and a name changed meanwhile changes nothing
// already judged. Every link met on the way, one to a directory as well as
// the last, is judged by the same rules: its entry must be its directory's
// own (EntryRefusal); a link of anyone but the program's user or root must
// lead to something of its owner's, and so must every link that such a
// link leads through; and in a directory that someone else may write, a
// link of anyone's (root's and the program's user's own as well) leads
// only to what that directory's owner owns, or, where its group or others
// may move its entries, nowhere: whoever may rename, swap or replace a
// directory's entries could otherwise make a trusted link stand for
// another name there (root's link to root's news file as Kavro3.dat). A
// link of a trusted owner lends nothing to what it leads into: the file at
// its end is judged in its own directory as the game directory's are.
// Directories on the way are not held to their owners otherwise (a
// root-made directory in the board user's home must keep working): a
// directory has one name, no second one can be made, and moving it into
// another directory needs the right to write it (its ".." changes), so a
// directory of someone else's reaches the way only under a new name in the
// directory it already was in.
class Walk {
 public:
  Walk(Want want, int how, mode_t mode) : want_(want), how_(how), mode_(mode) {}
  Outcome Run(const std::string& name, int& result);

 private:
  bool Start(const std::string& name);
  // Opens the component as itself; a directory on the way is opened as one
  // first, which mounts it where it is an automount point (a share mounted
  // when first used): a look that opens nothing would find only the empty
  // place it is mounted on.
  Fd Look(const std::string& component, bool asDirectory) const;
  bool FollowLink(const Fd& entry, const struct stat& status, const std::string& component, bool theName);
  // Whether every link whose target has been used up led to what `status`
  // stands for; else the rule refusing.
  const char* Unowned(const struct stat& status);
  // The regular file at the end of the way, judged in its own directory,
  // then exactly the file judged opened.
  int OpenTheFile(const Fd& entry, const struct stat& status, const std::string& component);
  // The directory the way ended at, as a descriptor of its own.
  int Here();

  Want want_;
  int how_;
  mode_t mode_;
  Place place_;
  Components rest_;
  std::vector<LinkEnd> ends_;
  bool throughLink_ = false;
  int links_ = 0;
};

bool Walk::Start(const std::string& name) {
  if (name.empty()) {
    Fail(ENOENT);
    return false;
  }
  if (name.front() == '/') {
    place_.fd = Fd(OpenAt(AT_FDCWD, "/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (place_.fd.get() < 0 || ::fstat(place_.fd.get(), &place_.status) != 0) return false;
  } else {
    // The current directory as it is: no descriptor of its own, so that a
    // name in it takes no more descriptors than its file.
    place_.fd = Fd(AT_FDCWD);
    if (::fstatat(AT_FDCWD, "", &place_.status, AT_EMPTY_PATH) != 0) return false;
  }
  PutInFront(rest_, name);
  return true;
}

Fd Walk::Look(const std::string& component, bool asDirectory) const {
  Fd entry(asDirectory
               ? OpenAt(place_.fd.get(), component.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC)
               : -1);
  if (entry.get() < 0 && (!asDirectory || errno == ENOTDIR || errno == ELOOP)) {
    entry = Fd(OpenAt(place_.fd.get(), component.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  }
  return entry;
}

bool Walk::FollowLink(const Fd& entry, const struct stat& status, const std::string& component,
                      bool theName) {
  // In a directory of someone else's, whatever names the link has, it
  // leads only to what that someone owns (below); in a trusted owner's its
  // entry must be the directory's own.
  const struct stat& directory = place_.status;
  if (AnyoneMayMoveEntries(directory)) return Refuse(EACCES, kLinkInSharedDirectory);
  if (IsTrusted(directory.st_uid)) {
    if (const char* rule = EntryRefusal(entry.get(), place_, component, status)) return Refuse(EACCES, rule);
  }
  if (++links_ > kMostLinks) return Refuse(ELOOP);
  char target[PATH_MAX];
  const ssize_t length = ::readlinkat(entry.get(), "", target, sizeof target);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof target) {
    return Refuse(length < 0 ? errno : ENAMETOOLONG);
  }
  const std::string_view path(target, static_cast<size_t>(length));
  // The directory's owner's condition first, so that the link owner's own,
  // judged first, names the refusal where both fail.
  if (!IsTrusted(directory.st_uid)) ends_.push_back({directory.st_uid, kLinkInOthersDirectory, rest_.size()});
  if (!IsTrusted(status.st_uid)) {
    const char* rule = !theName                    ? kUntrustedLinkOnTheWay
                       : want_ == Want::kDirectory ? kUntrustedDirectoryLink
                                                   : kUntrustedLink;
    ends_.push_back({status.st_uid, rule, rest_.size()});
  }
  PutInFront(rest_, path);
  throughLink_ = true;
  if (path.front() == '/') {
    Place root;
    root.fd = Fd(OpenAt(AT_FDCWD, "/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (root.fd.get() < 0 || ::fstat(root.fd.get(), &root.status) != 0) return false;
    place_ = std::move(root);
  }
  // A link to the root itself, or to ".", ends where its target begins.
  if (const char* rule = Unowned(place_.status)) return Refuse(EACCES, rule);
  return true;
}

const char* Walk::Unowned(const struct stat& status) {
  while (!ends_.empty() && ends_.back().restAfter == rest_.size()) {
    if (ends_.back().owner != status.st_uid) return ends_.back().rule;
    ends_.pop_back();
  }
  return nullptr;
}

int Walk::OpenTheFile(const Fd& entry, const struct stat& status, const std::string& component) {
  if (const char* rule = NotARegularFile(status.st_mode)) return Fail(EACCES, rule);
  if (const char* rule = EntryRefusal(entry.get(), place_, component, status)) return Fail(EACCES, rule);
  return Reopen(entry.get(), status, place_, component, how_ & ~(O_CREAT | O_EXCL));
}

int Walk::Here() {
  if (place_.fd.get() == AT_FDCWD) return OpenAt(AT_FDCWD, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  return place_.fd.release();
}

Outcome Walk::Run(const std::string& name, int& result) {
  result = -1;
  if (!Start(name)) return Outcome::kDone;
  if (rest_.empty() && want_ == Want::kFile) {
    Fail(EISDIR);
    return Outcome::kDone;
  }
  while (!rest_.empty()) {
    const std::string component = std::move(rest_.back());
    rest_.pop_back();
    const bool last = rest_.empty();
    const bool theName = last && !throughLink_;
    const bool theFileName = theName && want_ == Want::kFile;
    if (theFileName && (how_ & O_EXCL) != 0) {
      // A file made by this open, where its name is: no link, no other
      // name, a regular file. An existing name of any kind fails (EEXIST).
      result = OpenAt(place_.fd.get(), component.c_str(), how_ | O_NOFOLLOW, mode_);
      return Outcome::kDone;
    }
    Fd entry = Look(component, !last || want_ == Want::kDirectory);
    if (entry.get() < 0) {
      if (theFileName && errno == ENOENT && (how_ & O_CREAT) != 0) {
        // Missing: made where it is, unless someone made it meanwhile.
        result = OpenAt(place_.fd.get(), component.c_str(), how_ | O_EXCL | O_NOFOLLOW, mode_);
        return result < 0 && errno == EEXIST ? Outcome::kLookAgain : Outcome::kDone;
      }
      if (throughLink_ && errno == ENOENT && want_ == Want::kFile) refusal = kLinkToNothing;
      return Outcome::kDone;
    }
    struct stat status;
    if (::fstat(entry.get(), &status) != 0) return Outcome::kDone;
    if (S_ISLNK(status.st_mode)) {
      if (!FollowLink(entry, status, component, theName)) return Outcome::kDone;
      continue;
    }
    if (const char* rule = Unowned(status)) {
      Fail(EACCES, rule);
      return Outcome::kDone;
    }
    if (S_ISDIR(status.st_mode) && !last) {
      place_.fd = std::move(entry);
      place_.status = status;
      continue;
    }
    if (S_ISDIR(status.st_mode)) {
      result = want_ == Want::kDirectory ? entry.release() : Fail(EISDIR);
    } else if (!last || want_ == Want::kDirectory) {
      Fail(ENOTDIR);
    } else {
      result = OpenTheFile(entry, status, component);
    }
    return Outcome::kDone;
  }
  // The way ended at a directory: a link to one, or "." or "..".
  result = want_ == Want::kDirectory ? Here() : Fail(EISDIR);
  return Outcome::kDone;
}

// Resolves `name` by the rules; `refusal` says which rule refused, if one
// did.
int OpenByRules(const std::string& name, Want want, int flags, mode_t mode) {
  const int how = flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  for (int look = 0; look < kLooks; ++look) {
    refusal = nullptr;
    int fd = -1;
    if (Walk(want, how, mode).Run(name, fd) == Outcome::kLookAgain) continue;
    if (fd < 0 || want == Want::kDirectory) return fd;
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
  }
  return Fail(ELOOP, kChangingName);
}

// The descriptor, and the rule that refused where it is none.
int WithRule(int fd, std::string* rule) {
  if (rule != nullptr) {
    const int error = errno;
    *rule = fd < 0 && refusal != nullptr ? refusal : "";
    errno = error;
  }
  return fd;
}

}  // namespace

int OpenGameFile(const std::string& name, int flags, mode_t mode, std::string* rule) {
  return WithRule(OpenByRules(name, Want::kFile, flags, mode), rule);
}

int OpenGameDirectory(const std::string& name, std::string* rule) {
  return WithRule(OpenByRules(name, Want::kDirectory, 0, 0), rule);
}
