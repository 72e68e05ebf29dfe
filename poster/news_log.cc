#include "poster/news_log.h"

#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include "common/files/fatal_error.h"
#include "common/files/os_errors.h"

namespace {

constexpr char kEndOfFileMark = 0x1A;
// Only the tail of the file is searched for the mark.
constexpr std::int64_t kMarkSearchLength = 128;

// Ends the run with the report for a refusal on the news file.
[[noreturn]] void Fail(const OsError& error, const std::string& fileName, const FailurePlace& where) {
  FatalError(FailureMessage(error), CauseOf(fileName, error), where);
}

// What a failed write left in the news file, for the sysop who would run
// the poster again: nothing of it is ever taken back, as a line another
// program appended behind it would go with it.
std::string WhatTheFileHolds(const OsFile::Written& written, std::size_t entrySize) {
  const std::string from = " from byte " + std::to_string(written.at);
  if (written.count == entrySize) {
    return "the whole entry is in the file" + from +
           ", but may not be on the disk yet: it is posted, do not post it again";
  }
  return std::to_string(written.count) + " of the entry's " + std::to_string(entrySize) +
         " bytes are in the file" + from + ": take them out before you post again";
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

NewsLog::NewsLog(Pause pause, bool changesNothing)
    : pause_(std::move(pause)), changesNothing_(changesNothing) {
  if (!pause_) {
    pause_ = [](std::int64_t micros) { std::this_thread::sleep_for(std::chrono::microseconds(micros)); };
  }
}

void NewsLog::OpenForAppend(Where where) {
  OpenedFile opened = changesNothing_ ? LookAtNewsFile(kNewsLogFileName) : OpenNewsFile(kNewsLogFileName);
  if (opened.error) Fail(*opened.error, opened.name, where);
  file_ = std::move(opened.file);
  fileName_ = opened.name;

  FindWritePosition(where);
}

bool NewsLog::FindWritePosition(Where where) {
  std::int64_t size = 0;
  // A dry run's missing news file is empty.
  if (!file_.IsOpen()) {
    writePosition_ = 0;
    return true;
  }
  if (const auto error = file_.Size(size)) Fail(*error, fileName_, where);
  writePosition_ = size;
  if (size == 0) return true;
  const std::int64_t start = size > kMarkSearchLength ? size - kMarkSearchLength : 0;
  char tail[kMarkSearchLength];
  std::size_t got = 0;
  if (const auto error = file_.ReadAt(start, tail, static_cast<std::size_t>(size - start), got)) {
    Fail(*error, fileName_, where);
  }
  for (std::size_t i = 0; i < got; ++i) {
    if (tail[i] == kEndOfFileMark) {
      writePosition_ = start + static_cast<std::int64_t>(i);
      return false;
    }
  }
  return true;
}

bool NewsLog::LockForWriting(Where where) {
  for (std::int64_t waited = 0;; waited += kLockRetryMicros) {
    std::optional<OsError> error = file_.TryLockForWriting();
    if (!error) return true;
    if (error->kind != OsError::Kind::kHeldElsewhere) return false;
    // Nothing has been written: the run ends as for any write that
    // another program's lock refuses.
    if (waited >= kLockWaitMicros) {
      error->rule =
          "held by another program's lock for " + std::to_string(kLockWaitMicros / 1'000'000) + " s";
      Fail(*error, fileName_, where);
    }
    pause_(kLockRetryMicros);
  }
}

void NewsLog::AppendEntry(std::string_view message, Where where) {
  const std::string entry = NewsEntry(message);
  if (changesNothing_) {
    // Where it would go, as found now; nothing written, no lock.
    FindWritePosition(where);
    return;
  }
  const bool locked = LockForWriting(where);
  // Found again under the lock: since the file was opened another run may
  // have posted, the game may have written or begun the file anew.
  const bool atEnd = FindWritePosition(where);
  OsFile::Written written;
  std::optional<OsError> error =
      atEnd ? file_.AppendWhole(entry, written) : file_.WriteWholeAt(writePosition_, entry, written);
  if (locked) file_.Unlock();
  if (error) {
    if (written.count > 0) error->rule = WhatTheFileHolds(written, entry.size());
    Fail(*error, fileName_, where);
  }
}

void NewsLog::Close(Where where) {
  // Every byte went to the file at the write; a file system that reports a
  // failed write only at the close still gets its report.
  if (const auto error = file_.Close()) Fail(*error, fileName_, where);
}
