#include "poster/news_log.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>
#include <utility>

#include "common/files/fatal_error.h"
#include "common/files/read_all_at.h"
#include "common/files/file_lock.h"
#include "common/files/open_files.h"
#include "common/files/os_errors.h"
#include "common/files/restoring_write.h"

namespace {

constexpr char kEndOfFileMark = 0x1A;
// Only the tail of the file is searched for the mark.
constexpr off_t kMarkSearchLength = 128;

// The one name of the current directory that is the news file's name in
// another case, if there is exactly one.
std::optional<std::string> OtherCaseName() {
  DIR* dir = ::opendir(".");
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> found;
  int matches = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (::strcasecmp(entry->d_name, kNewsLogFileName) == 0 &&
        std::string_view(entry->d_name) != kNewsLogFileName) {
      ++matches;
      found = entry->d_name;
    }
  }
  ::closedir(dir);
  if (matches != 1) return std::nullopt;
  return found;
}

}  // namespace

std::string NewsEntry(std::string_view message) {
  std::string entry = "  ";
  entry += message;
  entry += "\r\n";
  entry += kSeparatorLine;
  entry += "\r\n";
  return entry;
}

NewsLog::NewsLog(Pause pause) : pause_(std::move(pause)) {
  if (!pause_) {
    pause_ = [](std::int64_t micros) { std::this_thread::sleep_for(std::chrono::microseconds(micros)); };
  }
}

// Only on the way out of a failed run.
NewsLog::~NewsLog() {
  if (fd_ >= 0) ::close(fd_);
}

void NewsLog::OpenForAppend(Where where) {
  fileName_ = kNewsLogFileName;
  int fd = OpenGameFile(fileName_, O_RDWR);
  if (fd < 0 && errno == ENOENT) {
    if (auto other = OtherCaseName()) {
      fileName_ = *other;
      fd = OpenGameFile(fileName_, O_RDWR);
    } else {
      // Created only where the name is: a link of that name, even one that
      // leads nowhere, never makes a file appear elsewhere. Made meanwhile
      // by someone else, the file is opened as it is.
      fd = OpenGameFile(fileName_, O_RDWR | O_CREAT | O_EXCL);
      if (fd < 0 && errno == EEXIST) fd = OpenGameFile(fileName_, O_RDWR);
    }
  }
  if (fd < 0) FatalError(OpenFailureMessage(errno), where);
  fd_ = fd;

  FindWritePosition(where);
}

bool NewsLog::FindWritePosition(Where where) {
  struct stat status;
  if (::fstat(fd_, &status) != 0) FatalError(ReadFailureMessage(errno), where);
  const off_t size = status.st_size;
  writePosition_ = size;
  if (size == 0) return true;
  const off_t start = size > kMarkSearchLength ? size - kMarkSearchLength : 0;
  char tail[kMarkSearchLength];
  const ssize_t got = ReadAllAt(fd_, tail, static_cast<size_t>(size - start), start);
  if (got < 0) FatalError(ReadFailureMessage(errno), where);
  for (ssize_t i = 0; i < got; ++i) {
    if (tail[i] == kEndOfFileMark) {
      writePosition_ = start + i;
      return false;
    }
  }
  return true;
}

bool NewsLog::LockForWriting(Where where) {
  for (std::int64_t waited = 0;; waited += kLockRetryMicros) {
    const int error = TryLockForWriting(fd_);
    if (error == 0) return true;
    if (!IsLockHeldElsewhere(error)) return false;
    // Nothing has been written: the run ends as for any write that
    // another program's lock refuses.
    if (waited >= kLockWaitMicros) FatalError(WriteFailureMessage(error), where);
    pause_(kLockRetryMicros);
  }
}

void NewsLog::AppendEntry(std::string_view message, Where where) {
  const std::string entry = NewsEntry(message);
  const bool locked = LockForWriting(where);
  // Found again under the lock: since the file was opened another run may
  // have posted, the game may have written or begun the file anew.
  const bool atEnd = FindWritePosition(where);
  const int error =
      atEnd ? AppendWholeOrRestore(fd_, entry) : WriteWholeOrRestore(fd_, writePosition_, entry);
  if (locked) UnlockFile(fd_);
  if (error != 0) FatalError(WriteFailureMessage(error), where);
}

void NewsLog::Close(Where where) {
  if (fd_ < 0) return;
  // Every byte went to the file at the write; a file system that reports a
  // failed write only at the close still gets its report.
  if (::close(std::exchange(fd_, -1)) != 0 && errno != EINTR) {
    FatalError(WriteFailureMessage(errno), where);
  }
}
