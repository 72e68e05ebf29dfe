#ifndef KAVRO_POSTER_NEWS_LOG_H_
#define KAVRO_POSTER_NEWS_LOG_H_

#include <cstdint>
#include <functional>
#include <source_location>
#include <string>
#include <string_view>

#include "common/files/fatal_error.h"
#include "common/files/os_file.h"

inline constexpr char kNewsLogFileName[] = "lognow.txt";

// The separator line of a news entry, in the game's colour codes (a
// backtick and the character after it form one code). Byte 50 is 0xE9.
inline constexpr std::string_view kSeparatorLine =
    "`.                             `2- `1-`9=`3-`!=`%\xE9`!=`3-`9=`1- `2-";

// The bytes of one news entry: two spaces, the message unchanged, CR LF,
// the separator line, CR LF.
std::string NewsEntry(std::string_view message);

// The game's daily news file in the current directory, as the poster opens
// it, appends one entry to it and closes it. Every failure ends the program
// through FatalError, reported at the caller's place; the file is closed
// when the object goes, on a failure's way up as well, which gives back any
// lock on it.
//
// Other programs may write the file at the same time: other KAVRO runs (on
// a multi-node board every node's start-up runs one) and the game itself.
// The entry is written under a write lock on the file, which every writer
// that locks honours, and at the end of the file in append mode, which
// keeps it clear of a writer that only appends (common/files/os_file.h).
class NewsLog {
 public:
  // A step's place in the failure report (FailurePlace): the caller's,
  // unless the caller names its own.
  using Where = FailurePlace;
  // Waits about this many microseconds, or ends the program (a Break key,
  // a hang-up or termination signal) and does not return.
  using Pause = std::function<void(std::int64_t micros)>;

  // A lock that another program holds is tried for again after each pause,
  // for this long in all: a writer needs milliseconds, so a lock held for
  // longer belongs to a program that keeps the file, not to a writer.
  static constexpr std::int64_t kLockRetryMicros = 10'000;
  static constexpr std::int64_t kLockWaitMicros = 2'000'000;

  // pause: the wait between two tries for the lock; a plain sleep when none
  // is given. changesNothing: a dry run's news file, only looked at (read
  // only, never created, never locked), to which AppendEntry writes
  // nothing.
  explicit NewsLog(Pause pause = nullptr, bool changesNothing = false);

  // Opens lognow.txt read-write, creating it when missing, and finds the
  // write position: the first end-of-file mark (0x1A) among the last 128
  // bytes, else the end. A game copied from DOS may keep the file as
  // LOGNOW.TXT: when lognow.txt is missing and exactly one name of the
  // directory matches it but for case, that file is the news file. Takes
  // no lock: a run that does not post keeps nobody waiting.
  void OpenForAppend(Where where = std::source_location::current());
  // Takes the write lock, waiting for another program's for about two
  // seconds before it ends with "Permission denied"; finds the write
  // position again, since others may have written meanwhile; writes the
  // entry in one call, over the mark where there is one, else in append
  // mode, beginning with CR LF where the byte in front of it is no line
  // end (in a file that is not empty), so that the game's last line stays
  // whole; gives the lock back. A full disk or the file size limit refuses
  // the entry before any of it is written, so the file stays as it was, the
  // mark included. Nothing written is ever taken back: a program that
  // appends without a lock may have put a line behind it. Where the write
  // or its sync fails all the same, the report's rule says what the file
  // holds of the entry, and what the sysop should do before posting again.
  // On a file system that keeps no locks the entry is written without one.
  void AppendEntry(std::string_view message, Where where = std::source_location::current());
  // Writes nothing more.
  void Close(Where where = std::source_location::current());

  // The news file's name as it was opened; whether the opening made it
  // (a dry run's: would have made it).
  const std::string& fileName() const { return fileName_; }
  bool madeTheFile() const { return madeTheFile_; }
  // Whether the entry, as last found, begins with a line end of its own:
  // the byte in front of where it goes is no line end (the game's last
  // line has none).
  bool lineEndFirst() const { return lineEndFirst_; }

 private:
  // Sets writePosition_; true when it is the end of the file (no mark).
  bool FindWritePosition(Where where);
  // Holds the write lock when it returns true; false when the file system
  // keeps no locks.
  bool LockForWriting(Where where);

  Pause pause_;
  bool changesNothing_;
  OsFile file_;
  std::string fileName_;
  std::int64_t writePosition_ = 0;
  bool madeTheFile_ = false;
  bool lineEndFirst_ = false;
};

#endif  // KAVRO_POSTER_NEWS_LOG_H_
