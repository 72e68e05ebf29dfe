// The file services of os_file.h on a POSIX system: descriptors, pread and
// pwrite, fcntl record locks, errno.

#include "common/files/os_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "common/files/posix/errno_kinds.h"
#include "common/files/posix/file_lock.h"
#include "common/files/posix/open_files.h"
#include "common/files/posix/read_all_at.h"
#include "common/files/posix/restoring_write.h"

namespace {

int Fd(std::intptr_t handle) { return static_cast<int>(handle); }

// The one name of the current directory that is `name` in another case,
// if there is exactly one.
std::optional<std::string> OtherCaseName(const std::string& name) {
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

// Removes the file that fd created by `name` when its new name could not
// be synced, so that the failure leaves the directory as it was: only
// while the name is still that file's and the file still empty.
void TakeBackCreated(int fd, const std::string& name) {
  struct stat created, now;
  if (::fstat(fd, &created) != 0 || ::fstatat(AT_FDCWD, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (created.st_dev == now.st_dev && created.st_ino == now.st_ino && now.st_size == 0)
    ::unlink(name.c_str());
}

}  // namespace

OsFile::OsFile(OsFile&& other) noexcept : handle_(std::exchange(other.handle_, kNoHandle)) {}

OsFile& OsFile::operator=(OsFile&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, kNoHandle);
  }
  return *this;
}

OsFile::~OsFile() { Close(); }

std::optional<OsError> OsFile::Size(std::int64_t& size) const {
  struct stat status;
  if (::fstat(Fd(handle_), &status) != 0) return ReadError(errno);
  size = status.st_size;
  return std::nullopt;
}

std::optional<OsError> OsFile::ReadAt(std::int64_t offset, void* bytes, std::size_t size,
                                      std::size_t& got) const {
  const ssize_t n = ReadAllAt(Fd(handle_), bytes, size, static_cast<off_t>(offset));
  if (n < 0) return ReadError(errno);
  got = static_cast<std::size_t>(n);
  return std::nullopt;
}

std::optional<OsError> OsFile::WriteWholeOrRestore(std::int64_t offset, std::string_view bytes) {
  const int error = ::WriteWholeOrRestore(Fd(handle_), static_cast<off_t>(offset), bytes);
  if (error != 0) return WriteError(error);
  return std::nullopt;
}

std::optional<OsError> OsFile::WriteWholeAt(std::int64_t offset, std::string_view bytes, Written& written) {
  Landed landed;
  const int error = ::WriteWholeAt(Fd(handle_), static_cast<off_t>(offset), bytes, landed);
  written = {landed.at, landed.count};
  if (error != 0) return WriteError(error);
  return std::nullopt;
}

std::optional<OsError> OsFile::AppendWhole(std::string_view bytes, Written& written) {
  Landed landed;
  const int error = ::AppendWhole(Fd(handle_), bytes, landed);
  written = {landed.at, landed.count};
  if (error != 0) return WriteError(error);
  return std::nullopt;
}

std::optional<OsError> OsFile::TryLockForWriting() {
  const int error = ::TryLockForWriting(Fd(handle_));
  if (error != 0) return LockError(error);
  return std::nullopt;
}

void OsFile::Unlock() { UnlockFile(Fd(handle_)); }

std::optional<OsError> OsFile::Close() {
  if (handle_ == kNoHandle) return std::nullopt;
  // Closing gives back any lock on the file: a lock on the open file
  // description with its last descriptor, a classic one with any.
  if (::close(Fd(std::exchange(handle_, kNoHandle))) != 0 && errno != EINTR) return WriteError(errno);
  return std::nullopt;
}

OpenedFile OpenDataFile(const std::string& name) {
  OpenedFile opened;
  opened.name = name;
  std::string rule;
  int fd = OpenGameFile(name, O_RDWR, 0666, &rule);
  if (fd < 0 && errno == ENOENT) {
    // Created empty with the usual permissions, closed, and opened again.
    const int created = OpenGameFile(name, O_WRONLY | O_CREAT | O_EXCL, 0666, &rule);
    if (created < 0 && errno != EEXIST) {
      opened.error = OpenError(errno, rule);
      opened.creating = true;
      return opened;
    }
    if (created >= 0) {
      // The new name is synced before the file is used: a record stored in
      // it must not lose its file in a power cut. A failure is a failed
      // write of the file, which leaves no file.
      const int error = SyncDirectoryEntries(".");
      if (error != 0) TakeBackCreated(created, name);
      ::close(created);
      if (error != 0) {
        opened.error = WriteError(error);
        opened.creating = true;
        return opened;
      }
    }
    fd = OpenGameFile(name, O_RDWR, 0666, &rule);
  }
  if (fd < 0) {
    opened.bothRefused = OpenError(errno, rule);
    fd = OpenGameFile(name, O_WRONLY, 0666, &rule);
  }
  if (fd < 0) fd = OpenGameFile(name, O_RDONLY, 0666, &rule);
  if (fd < 0) {
    opened.error = OpenError(errno, rule);
    return opened;
  }
  opened.file = OsFile(fd);
  return opened;
}

OpenedFile OpenNewsFile(const std::string& name) {
  OpenedFile opened;
  opened.name = name;
  std::string rule;
  int fd = OpenGameFile(name, O_RDWR, 0666, &rule);
  if (fd < 0 && errno == ENOENT) {
    if (auto other = OtherCaseName(name)) {
      opened.name = *other;
      fd = OpenGameFile(opened.name, O_RDWR, 0666, &rule);
    } else {
      // Created only where the name is: a link of that name, even one that
      // leads nowhere, never makes a file appear elsewhere. Made meanwhile
      // by someone else, the file is opened as it is.
      fd = OpenGameFile(name, O_RDWR | O_CREAT | O_EXCL, 0666, &rule);
      if (fd >= 0) {
        // Synced as a data file's new name is.
        if (const int error = SyncDirectoryEntries(".")) {
          TakeBackCreated(fd, name);
          ::close(fd);
          opened.error = WriteError(error);
          opened.creating = true;
          return opened;
        }
      } else if (errno == EEXIST) {
        fd = OpenGameFile(name, O_RDWR, 0666, &rule);
      }
    }
  }
  if (fd < 0) {
    opened.error = OpenError(errno, rule);
    return opened;
  }
  opened.file = OsFile(fd);
  return opened;
}

namespace {

// Looks at `name` (read-only) and, when it is missing, at whether the
// directory could take it; writable: whether the file must be writable.
// Returns the descriptor, or -1 with `opened` telling why (or nothing, for
// a missing file).
int LookAt(const std::string& name, bool writable, OpenedFile& opened) {
  opened.name = name;
  std::string rule;
  int fd = OpenGameFile(name, O_RDONLY, 0666, &rule);
  if (fd < 0 && errno == ENOENT && rule.empty() && writable) {
    if (auto other = OtherCaseName(name)) {
      opened.name = *other;
      fd = OpenGameFile(opened.name, O_RDONLY, 0666, &rule);
    }
  }
  if (fd < 0 && errno == ENOENT && rule.empty()) {
    // Missing: the run would create it here.
    if (::faccessat(AT_FDCWD, ".", W_OK | X_OK, AT_EACCESS) != 0) {
      opened.error = OpenError(errno);
      opened.creating = true;
    }
    return -1;
  }
  if (fd < 0) {
    opened.error = OpenError(errno, rule);
    return -1;
  }
  if (writable && ::faccessat(AT_FDCWD, opened.name.c_str(), R_OK | W_OK, AT_EACCESS) != 0) {
    opened.error = OpenError(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

OpenedFile LookAtDataFile(const std::string& name) {
  OpenedFile opened;
  const int fd = LookAt(name, false, opened);
  if (fd >= 0) opened.file = OsFile(fd);
  return opened;
}

OpenedFile LookAtNewsFile(const std::string& name) {
  OpenedFile opened;
  const int fd = LookAt(name, true, opened);
  if (fd >= 0) opened.file = OsFile(fd);
  return opened;
}
