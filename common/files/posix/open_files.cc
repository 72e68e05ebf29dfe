#include "common/files/posix/open_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

namespace {

// How often a name that turns from a link into a file and back between two
// looks is looked at again before it is refused.
constexpr int kLooks = 4;

int Open(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Closes fd and fails with `error`.
int Refuse(int fd, int error) {
  if (fd >= 0) ::close(fd);
  errno = error;
  return -1;
}

// The rules' refusals, as the diagnostic line names them.
constexpr char kUntrustedLink[] = "a link of another user's to a file not theirs";
constexpr char kUntrustedLinkWithoutProc[] = "a link of another user's, not followed without /proc";
constexpr char kSecondName[] = "a second name (hard link) in a directory that others may write";
constexpr char kLinkToNothing[] = "a link to a missing file, which is not created through it";
constexpr char kChangingName[] = "a name that keeps changing between a link and a file";

// Closes fd and fails with `error` by the named rule.
int RefuseByRule(int fd, int error, std::string& rule, const char* which) {
  rule = which;
  return Refuse(fd, error);
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// "/proc/self/fd/N": the file that descriptor N stands for.
struct SelfFd {
  explicit SelfFd(int fd) { std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd); }
  char path[32];
};

// The directory that holds the name: the current one for a bare name.
std::string DirectoryOf(const std::string& name) {
  const auto slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

// The name as the system spells the path of an open file: from the root.
std::string FullPath(const std::string& name) {
  if (name.starts_with('/')) return name;
  char directory[PATH_MAX];
  if (::getcwd(directory, sizeof directory) == nullptr) return "";
  std::string path = directory;
  if (!path.ends_with('/')) path += '/';
  return path + name;
}

// Whether `entry`, which fd was opened by `name` and which then had one
// name, had no name but that one. It had, if that name is still the
// file's, where it was: a removed name never comes back (a link made
// again is a new name), and a name moved away cannot come back while it
// is being removed elsewhere. The count of names drops a moment before the
// removed name is seen to be gone, but all the while the directory is
// locked, so a read of the directory, which waits for that lock, comes
// between the two looks. Only /proc shows the name of an open file:
// without it the answer is no.
bool HadOnlyThisName(int fd, const std::string& name, const struct stat& entry) {
  if (entry.st_nlink != 1) return false;
  const int directory = Open(DirectoryOf(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return false;
  char entries[512];
  const bool waited = ::getdents64(directory, entries, sizeof entries) >= 0;
  ::close(directory);
  char path[PATH_MAX];
  const ssize_t length = waited ? ::readlink(SelfFd(fd).path, path, sizeof path) : -1;
  return length >= 0 && static_cast<size_t>(length) < sizeof path &&
         std::string_view(path, static_cast<size_t>(length)) == FullPath(name);
}

// Whether the directory entry that the name is (a file, or a link not yet
// followed) can be taken as the directory's own. Anyone who may write the
// directory can give a file of someone else's one more name there (where
// fs.protected_hardlinks is off), a file of root's or a link of root's
// among them, one of the program's own user's as well: a second name of
// the sysop's ~/.ssh/authorized_keys would have the poster append to it.
// An entry is taken when the only one who can have made it, the
// directory's owner, is the program's user, root or the entry's owner;
// else only when it has no other name.
bool IsOwnEntry(int fd, const std::string& name, const struct stat& entry) {
  const uid_t user = ::geteuid();
  struct stat dir;
  if (::stat(DirectoryOf(name).c_str(), &dir) != 0) return false;
  const bool onlyTheOwnerWrites = (dir.st_mode & (S_IWGRP | S_IWOTH)) == 0;
  const bool ownerTrusted = dir.st_uid == entry.st_uid || dir.st_uid == user || dir.st_uid == 0;
  if (onlyTheOwnerWrites && ownerTrusted) return true;
  return HadOnlyThisName(fd, name, entry);
}

// Opens, with these flags, the file that `end` (an O_PATH descriptor, which
// opened nothing) stands for: through /proc that very file. Without /proc
// its path is opened again and kept when it is still the same file, but
// only for a path of the program's own or root's choosing: another user's
// path might by then lead anywhere, and even an open that is undone can
// have an effect (a device's).
int Reopen(int end, const struct stat& endStatus, const std::string& path, bool trustedPath, int flags,
           std::string& rule) {
  int fd = Open(SelfFd(end).path, flags);
  if (fd >= 0 || errno != ENOENT) return fd;
  if (!trustedPath) return RefuseByRule(-1, EACCES, rule, kUntrustedLinkWithoutProc);
  fd = Open(path.c_str(), flags);
  if (fd < 0) return -1;
  struct stat opened;
  if (::fstat(fd, &opened) != 0 || !SameFile(opened, endStatus)) return Refuse(fd, EACCES);
  return fd;
}

// Opens what the link `name` leads to, if the link may be followed: when
// its owner is the program's user or root, or owns the file at its end as
// well (as fs.protected_symlinks has it, which leaves out a directory that
// is neither sticky nor open to all). The link is read through a
// descriptor of its own and its end looked at through one that opens
// nothing, so not even a device or a FIFO is opened before the link
// passes; then exactly the file judged is opened. A name swapped for
// another link meanwhile changes nothing. Nothing is created through a
// link, one that leads nowhere included. `isLink` turns false when the
// name is no link any more, to be looked at again.
int OpenThroughLink(const std::string& name, int flags, bool& isLink, std::string& rule) {
  const int link = Open(name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (link < 0) {
    isLink = errno != ENOENT;
    return -1;
  }
  struct stat linkStatus;
  if (::fstat(link, &linkStatus) != 0) return Refuse(link, errno);
  if (!S_ISLNK(linkStatus.st_mode)) {
    isLink = false;
    return Refuse(link, ELOOP);
  }
  if (!IsOwnEntry(link, name, linkStatus)) return RefuseByRule(link, EACCES, rule, kSecondName);
  char target[PATH_MAX];
  const ssize_t length = ::readlinkat(link, "", target, sizeof target);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof target) {
    return Refuse(link, length < 0 ? errno : ENAMETOOLONG);
  }
  ::close(link);
  // A relative target starts from the directory that holds the link.
  std::string path(target, static_cast<size_t>(length));
  if (path[0] != '/' && name.find('/') != std::string::npos) path = DirectoryOf(name) + "/" + path;

  const int end = Open(path.c_str(), O_PATH | O_CLOEXEC);
  if (end < 0) {
    if (errno == ENOENT) rule = kLinkToNothing;
    return -1;
  }
  struct stat endStatus;
  if (::fstat(end, &endStatus) != 0) return Refuse(end, errno);
  const uid_t maker = linkStatus.st_uid;
  const bool trusted = maker == ::geteuid() || maker == 0;
  if (!trusted && maker != endStatus.st_uid) return RefuseByRule(end, EACCES, rule, kUntrustedLink);
  if (S_ISDIR(endStatus.st_mode)) return Refuse(end, EISDIR);
  // A file reached through a link that passed is not held to the rule on
  // other names: its names are in the directory the link points into,
  // which is its maker's choice like the rest of the path, and a link of
  // another user's leads only to that user's own files.
  const int fd = Reopen(end, endStatus, path, trusted, flags, rule);
  const int error = errno;
  ::close(end);
  errno = error;
  return fd;
}

// OpenGameFile, saying in `rule` which rule refused, if one did.
int OpenByRules(const std::string& name, int flags, mode_t mode, std::string& rule) {
  const int how = flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  const bool creates = (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
  for (int look = 0; look < kLooks; ++look) {
    // The last component is never followed by the system: a link fails
    // with ELOOP here and is judged on its own, and a missing file is
    // created where the name is, never at the end of a link.
    int fd = Open(name.c_str(), how | O_NOFOLLOW, mode);
    if (fd < 0 && errno == ELOOP) {
      bool isLink = true;
      fd = OpenThroughLink(name, how & ~(O_CREAT | O_EXCL), isLink, rule);
      if (fd < 0 && !isLink) continue;
    } else if (fd >= 0) {
      struct stat st;
      if (::fstat(fd, &st) != 0) return Refuse(fd, errno);
      if (S_ISDIR(st.st_mode)) return Refuse(fd, EISDIR);
      // A file that this open created has no other name.
      if (!creates && !IsOwnEntry(fd, name, st)) return RefuseByRule(fd, EACCES, rule, kSecondName);
    }
    if (fd < 0) return -1;
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
  }
  rule = kChangingName;
  errno = ELOOP;
  return -1;
}

}  // namespace

int OpenGameFile(const std::string& name, int flags, mode_t mode, std::string* refusedBy) {
  std::string rule;
  const int fd = OpenByRules(name, flags, mode, rule);
  const int error = errno;
  if (refusedBy != nullptr) *refusedBy = fd < 0 ? rule : std::string();
  errno = error;
  return fd;
}
