// The calls on names of SystemFileSystem (system_file_system.h) on a POSIX system.
// What a posting run in its own directory does not call is kept small: cold.
//
// A file of the game is opened close-on-exec, never as a controlling
// terminal, and without waiting: O_NONBLOCK while opening makes a file that
// another program holds under a lease (a file server for its clients) a
// refusal at once (EWOULDBLOCK) instead of a wait for the holder; the
// descriptor blocks as usual afterwards. A name is looked at as itself
// (O_PATH | O_NOFOLLOW) through the directory held before it, and the file
// judged is opened through its look (/proc/self/fd/N), so that a name
// changed meanwhile reaches nothing else. Only /proc tells the name of an
// open file: without it a file or link whose second names would have to be
// counted (in a directory that others may write) is refused, saying so, and
// the rest is opened by its name again and kept only when it is the file
// judged. A write beyond the file size limit (ulimit -f) fails with EFBIG,
// as one to a full disk fails, instead of ending the program with SIGXFSZ.

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "common/files/link_judge.h"
#include "common/files/system_codes.h"
#include "common/files/system_file_system.h"

namespace {

using Is = OsError::Is;

int Fd(FileHandle handle) { return static_cast<int>(handle); }

// The descriptor a place's names are looked up through.
int DirectoryFd(const Place& place) {
  return place.directory.get() == kNoFile ? AT_FDCWD : Fd(place.directory.get());
}

int OpenAt(int directory, const char* name, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::openat(directory, name, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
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

Owner OwnerOf(uid_t uid) { return Owner(&uid, sizeof uid); }

uid_t UidOf(const Owner& owner) {
  uid_t uid;
  if (owner.size() != sizeof uid) return static_cast<uid_t>(-1);
  std::memcpy(&uid, owner.data(), sizeof uid);
  return uid;
}

Writers WritersOf(const struct stat& directory) {
  Writers writers;
  writers.owner = OwnerOf(directory.st_uid);
  writers.othersMayWrite = (directory.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  // Where it is sticky, only an entry's owner may move it.
  writers.othersMayMove = writers.othersMayWrite && (directory.st_mode & S_ISVTX) == 0;
  return writers;
}

EntryKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kRegular;
  if (S_ISDIR(mode)) return EntryKind::kDirectory;
  if (S_ISLNK(mode)) return EntryKind::kLink;
  if (S_ISFIFO(mode)) return EntryKind::kFifo;
  if (S_ISCHR(mode)) return EntryKind::kCharacterDevice;
  if (S_ISBLK(mode)) return EntryKind::kBlockDevice;
  if (S_ISSOCK(mode)) return EntryKind::kSocket;
  return EntryKind::kOther;
}

// The root directory, held.
[[gnu::cold]] Result<Place> Root(FileSystem& system) {
  Place root;
  root.directory = Held(system, OpenAt(AT_FDCWD, "/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  struct stat status;
  if (root.directory.get() < 0 || ::fstat(Fd(root.directory.get()), &status) != 0) return OpenError(errno);
  root.writers = WritersOf(status);
  return root;
}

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

int OpenFlags(Access access) {
  const int mode = access == Access::kRead ? O_RDONLY : access == Access::kWrite ? O_WRONLY : O_RDWR;
  return mode | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
}

// The descriptor blocks as usual once open.
FileHandle Blocking(int fd) {
  const int status = ::fcntl(fd, F_GETFL);
  if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return fd;
}

// The path from the root by which descriptor fd was opened, as /proc shows
// it (the current directory's as the system tells it); else why it cannot
// be told: without /proc, or in a directory too deep for a path.
[[gnu::cold]] Result<std::string> PathOf(int fd) {
  char path[PATH_MAX];
  if (fd == AT_FDCWD) {
    if (::getcwd(path, sizeof path) != nullptr) return std::string(path);
  } else {
    const ssize_t length = ::readlink(SelfFd(fd).path, path, sizeof path);
    if (length > 0 && static_cast<size_t>(length) < sizeof path) {
      return std::string(path, static_cast<size_t>(length));
    }
    if (length > 0) errno = ENAMETOOLONG;
  }
  return OpenError(errno);
}

// Why PathOf could not tell the path of fd.
[[gnu::cold]] Names Untold(int fd, int error) {
  if (error == ERANGE || error == ENAMETOOLONG) return Names::kUncountedTooDeep;
  if (fd != AT_FDCWD && error == ENOENT) return Names::kUncountedWithoutProc;
  return Names::kUncountedChanging;  // the current directory removed meanwhile
}

}  // namespace

Result<Way> SystemFileSystem::Start(std::string_view name, bool) {
  if (name.empty()) return Refusal(Is::kMissing);
  Way way;
  if (name.front() == '/') {
    Result<Place> root = Root(*this);
    if (!root) return std::move(root.error());
    way.place = std::move(*root);
  } else {
    // The current directory as it is: no descriptor of its own, so that a
    // name in it takes no more descriptors than its file.
    struct stat status;
    if (::fstatat(AT_FDCWD, "", &status, AT_EMPTY_PATH) != 0) return OpenError(errno);
    way.place.writers = WritersOf(status);
  }
  PutInFront(way.rest, name);
  return way;
}

Result<Looked> SystemFileSystem::Look(const Place& place, const std::string& component, bool asDirectory) {
  // A directory on the way is opened as one first, which mounts it where it
  // is an automount point (a share mounted when first used): a look that
  // opens nothing would find only the empty place it is mounted on.
  const int directory = DirectoryFd(place);
  int fd =
      asDirectory ? OpenAt(directory, component.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC) : -1;
  if (fd < 0 && (!asDirectory || errno == ENOTDIR || errno == ELOOP)) {
    fd = OpenAt(directory, component.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  }
  if (fd < 0) return OpenError(errno);
  Looked entry;
  entry.look = Held(*this, fd);
  struct stat status;
  if (::fstat(fd, &status) != 0) return OpenError(errno);
  entry.kind = KindOf(status.st_mode);
  entry.owner = OwnerOf(status.st_uid);
  entry.names = static_cast<std::uint32_t>(status.st_nlink);
  return entry;
}

[[gnu::cold]] Result<Place> SystemFileSystem::Enter(Place place, const std::string&, Looked entry) {
  struct stat status;
  if (::fstat(Fd(entry.look.get()), &status) != 0) return OpenError(errno);
  place.directory = std::move(entry.look);
  place.writers = WritersOf(status);
  return place;
}

[[gnu::cold]] Result<Way> SystemFileSystem::FollowLink(Way way, const std::string&, Looked link) {
  char target[PATH_MAX];
  const ssize_t length = ::readlinkat(Fd(link.look.get()), "", target, sizeof target);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof target) {
    return OpenError(length < 0 ? errno : ENAMETOOLONG);
  }
  const std::string_view path(target, static_cast<size_t>(length));
  PutInFront(way.rest, path);
  if (path.front() == '/') {
    Result<Place> root = Root(*this);
    if (!root) return std::move(root.error());
    way.place = std::move(*root);
  }
  return way;
}

// It has, if it had one name and that name is still the file's, where it
// was: a removed name never comes back (a link made again is a new name),
// and a name moved away cannot come back while it is being removed
// elsewhere. The count of names drops a moment before a removed name is
// gone, but all the while the directory is locked, so a read of the
// directory, which waits for that lock, comes between the two looks. Only
// /proc shows the name of an open file (a second look at the name could
// meet a new link to the same file, in the moment of its own removal), and
// only while the path fits.
[[gnu::cold]] Names SystemFileSystem::CountNames(const Place& place, const std::string& component,
                                                 const Looked& entry) {
  if (entry.names != 1) return Names::kMore;
  const Held listing(*this, OpenAt(DirectoryFd(place), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  char entries[512];
  if (listing.get() < 0 || ::getdents64(Fd(listing.get()), entries, sizeof entries) < 0) {
    return Names::kUncountedUnreadable;
  }
  const Result<std::string> where = PathOf(DirectoryFd(place));
  if (!where) return Untold(DirectoryFd(place), where.error().code);
  const Result<std::string> path = PathOf(Fd(entry.look.get()));
  if (!path) return Untold(Fd(entry.look.get()), path.error().code);
  return *path == (*where == "/" ? *where : *where + "/") + component ? Names::kOne : Names::kMore;
}

Result<FileHandle> SystemFileSystem::OpenLooked(const Place& place, const std::string& component,
                                                const Looked& entry, Access access) {
  // Through /proc that very file, so that nothing put under its name since
  // it was judged is ever opened, not even for a moment (an open that is
  // undone can have an effect: a device's).
  const int flags = OpenFlags(access);
  const int fd = OpenAt(AT_FDCWD, SelfFd(Fd(entry.look.get())).path, flags);
  if (fd >= 0) return Blocking(fd);
  if (errno != ENOENT) return OpenError(errno);
  // Without /proc by its name again, in the directory held, and kept only
  // when it is still the same file; a name that others may change has been
  // refused by then (its names cannot be counted without /proc).
  Held again(*this, OpenAt(DirectoryFd(place), component.c_str(), flags | O_NOFOLLOW));
  if (again.get() < 0) return OpenError(errno);
  struct stat opened, judged;
  if (::fstat(Fd(again.get()), &opened) != 0 || ::fstat(Fd(entry.look.get()), &judged) != 0) {
    return OpenError(errno);
  }
  if (opened.st_dev != judged.st_dev || opened.st_ino != judged.st_ino) {
    return Refusal(Is::kDenied, rules::kChangingName);
  }
  return Blocking(Fd(again.release()));
}

Result<FileHandle> SystemFileSystem::Create(const Place& place, const std::string& component, Access access) {
  // Where its name is: no link, no other name, a regular file. An existing
  // name of any kind fails (EEXIST).
  const int fd =
      OpenAt(DirectoryFd(place), component.c_str(), OpenFlags(access) | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
  if (fd < 0) return OpenError(errno);
  return Blocking(fd);
}

bool SystemFileSystem::MayGiveFilesAway() { return ::geteuid() == 0; }

[[gnu::cold]] Status SystemFileSystem::GiveToOwnerOf(const Place& place, FileHandle file) {
  struct stat directory;
  const int fd = DirectoryFd(place);
  if (::fstatat(fd, "", &directory, AT_EMPTY_PATH) != 0 ||
      ::fchown(Fd(file), directory.st_uid, directory.st_gid) != 0) {
    return WriteError(errno);
  }
  return std::nullopt;
}

Status SystemFileSystem::SyncNewName(const Place& place, FileHandle) {
  const int fd = OpenAt(DirectoryFd(place), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return WriteError(errno);
  Status failed;
  if (::fsync(fd) != 0 && errno != EINVAL) failed = WriteError(errno);
  ::close(fd);
  return failed;
}

[[gnu::cold]] void SystemFileSystem::RemoveNew(const Place& place, const std::string& component, Held file) {
  struct stat created, now;
  if (::fstat(Fd(file.get()), &created) != 0 ||
      ::fstatat(DirectoryFd(place), component.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
    return;
  }
  if (created.st_dev == now.st_dev && created.st_ino == now.st_ino && now.st_size == 0) {
    ::unlinkat(DirectoryFd(place), component.c_str(), 0);
  }
}

[[gnu::cold]] Status SystemFileSystem::EnterPlace(const Place& place) {
  if (place.directory.get() == kNoFile) return std::nullopt;  // there already
  if (::fchdir(Fd(place.directory.get())) != 0) return OpenError(errno);
  return std::nullopt;
}

// As the kernel allows (MAXSYMLINKS).
int SystemFileSystem::MostLinks() const { return 40; }

bool SystemFileSystem::IsMe(const Owner& owner) { return UidOf(owner) == ::geteuid(); }

bool SystemFileSystem::Trusted(const Owner& owner) {
  const uid_t uid = UidOf(owner);
  return uid == 0 || uid == ::geteuid();
}

[[gnu::cold]] std::optional<std::string> SystemFileSystem::OtherCaseName(const std::string& name) {
  DIR* dir = ::opendir(".");
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> found;
  int matches = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (::strcasecmp(entry->d_name, name.c_str()) == 0 && name != entry->d_name) {
      ++matches;
      found = entry->d_name;
    }
  }
  ::closedir(dir);
  if (matches != 1) return std::nullopt;
  return found;
}

std::string SystemFileSystem::SpelledName(const std::string& name) { return name; }

[[gnu::cold]] Status SystemFileSystem::MayCreate(const std::string&) {
  if (::faccessat(AT_FDCWD, ".", W_OK | X_OK, AT_EACCESS) != 0) return OpenError(errno);
  return std::nullopt;
}

[[gnu::cold]] Status SystemFileSystem::MayWrite(FileHandle, const std::string& name) {
  if (::faccessat(AT_FDCWD, name.c_str(), R_OK | W_OK, AT_EACCESS) != 0) return OpenError(errno);
  return std::nullopt;
}
