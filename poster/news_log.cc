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

// Ends the run with the report for a refusal on the news file; `rule`, where
// given, says more than the refusal's own.
[[noreturn, gnu::cold]] void Fail(const OsError& error, const std::string& fileName,
                                  const FailurePlace& where, std::string rule = {}) {
  FailureCause cause = CauseOf(fileName, error);
  if (!rule.empty()) cause.rule = std::move(rule);
  FatalError(FailureMessage(error), std::move(cause), where);
}

// What a failed write left in the news file, for the sysop who would run
// the poster again: nothing of it is ever taken back, as a line another
// program appended behind it would go with it.
[[gnu::cold]] std::string WhatTheFileHolds(const Wrote& written, std::size_t entrySize) {
  const std::string from = " from byte " + std::to_string(written.at);
  if (written.count == entrySize) {
    return "the whole entry is in the file" + from +
           ", but may not be on the disk yet: it is posted, do not post it again";
  }
  return std::to_string(written.count) + " of the entry's " + std::to_string(entrySize) +
         " bytes are in the file" + from + ": take them out before you post again";
}

[[noreturn, gnu::cold]] void NotOpened(const OpenedFile& opened, const FailurePlace& where) {
  FatalError(FailureMessage(*opened.error), CauseOf(opened), where);
}

// A lock that another program keeps for longer than a writer needs.
[[noreturn, gnu::cold]] void LockHeldTooLong(const OsError& error, const std::string& fileName,
                                             const FailurePlace& where, std::int64_t micros) {
  Fail(error, fileName, where,
       "held by another program's lock for " + std::to_string(micros / 1'000'000) + " s");
}

}  // namespace

std::string NewsEntry(std::string_view message) {
  // Made at once, with room for the line end it may begin with.
  std::string entry;
  entry.reserve(2 + 2 + message.size() + 2 + kSeparatorLine.size() + 2);
  for (const std::string_view part : {std::string_view("  "), message, std::string_view("\r\n"),
                                      kSeparatorLine, std::string_view("\r\n")}) {
    entry.append(part);
  }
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
  if (opened.error) NotOpened(opened, where);
  file_ = std::move(opened.file);
  fileName_ = opened.name;
  madeTheFile_ = opened.made;

  FindWritePosition(where);
}

bool NewsLog::FindWritePosition(Where where) {
  writePosition_ = 0;
  lineEndFirst_ = false;
  // A dry run's missing news file is empty.
  if (!file_.IsOpen()) return true;
  const Result<std::int64_t> length = file_.Size();
  if (!length) Fail(length.error(), fileName_, where);
  const std::int64_t size = *length;
  writePosition_ = size;
  if (size == 0) return true;
  // The mark is looked for among the last bytes; the one before them is
  // read as well, for the byte in front of a mark there.
  const std::int64_t start = size > kMarkSearchLength ? size - kMarkSearchLength : 0;
  const std::int64_t from = start > 0 ? start - 1 : 0;
  char tail[kMarkSearchLength + 1];
  const Result<std::size_t> got = file_.ReadAt(from, tail, static_cast<std::size_t>(size - from));
  if (!got) Fail(got.error(), fileName_, where);
  std::size_t end = *got;
  for (std::size_t i = static_cast<std::size_t>(start - from); i < *got; ++i) {
    if (tail[i] == kEndOfFileMark) {
      end = i;
      break;
    }
  }
  writePosition_ = from + static_cast<std::int64_t>(end);
  // The game's last line is kept whole: an entry behind a line that has
  // no line end (saved so by an editor) begins on a line of its own.
  lineEndFirst_ = end > 0 && tail[end - 1] != '\n';
  return end == *got;
}

bool NewsLog::LockForWriting(Where where) {
  for (std::int64_t waited = 0;; waited += kLockRetryMicros) {
    std::optional<OsError> error = file_.TryLockForWriting();
    if (!error) return true;
    if (error->kind != OsError::Kind::kHeldElsewhere) return false;
    // Nothing has been written: the run ends as for any write that
    // another program's lock refuses.
    if (waited >= kLockWaitMicros) LockHeldTooLong(*error, fileName_, where, kLockWaitMicros);
    pause_(kLockRetryMicros);
  }
}

void NewsLog::AppendEntry(std::string_view message, Where where) {
  std::string entry = NewsEntry(message);
  if (changesNothing_) {
    // Where it would go, as found now; nothing written, no lock.
    FindWritePosition(where);
    return;
  }
  const bool locked = LockForWriting(where);
  // Found again under the lock: since the file was opened another run may
  // have posted, the game may have written or begun the file anew.
  const bool atEnd = FindWritePosition(where);
  if (lineEndFirst_) entry.insert(0, "\r\n");
  Wrote wrote = atEnd ? file_.AppendWhole(entry) : file_.WriteWholeAt(writePosition_, entry);
  if (locked) file_.Unlock();
  if (wrote.error)
    Fail(*wrote.error, fileName_, where, wrote.count > 0 ? WhatTheFileHolds(wrote, entry.size()) : "");
}

void NewsLog::Close(Where where) {
  // Every byte went to the file at the write; a file system that reports a
  // failed write only at the close still gets its report.
  if (const auto error = file_.Close()) Fail(*error, fileName_, where);
}
