#ifndef KAVRO_COMMON_FILES_OS_FILE_H_
#define KAVRO_COMMON_FILES_OS_FILE_H_

// The operating system's file services as the file layer uses them: the
// one header through which RecordFile, the settings and NewsLog reach the
// system. The POSIX version lives in posix/, the Windows one in windows/.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Why the operating system refused: its own code (errno on POSIX,
// GetLastError's value on Windows) and the kind of refusal. The failure
// report's message is chosen from the kind alone (FailureMessage,
// os_errors.h), so that every system's codes come to the same messages.
// Where the file layer itself refused by one of its rules (a link or a
// second name it does not trust, a lock held too long), the code is the one
// it refused with and `rule` says which rule, in a few words, for the
// diagnostic line (FailureCause); else it is empty.
struct OsError {
  enum class Kind {
    kHeldElsewhere,   // another program holds the file: a sharing or lock refusal
    kNoRoomForEntry,  // the directory or the file system can take no further entry
    kDiskFull,        // the file took fewer bytes than asked (a full disk, a quota)
    kOther,
  };
  int code = 0;
  Kind kind = Kind::kOther;
  std::string rule;
};

// The operating system's own words for the refusal's code (strerror,
// FormatMessageW), one line without a full stop.
std::string SystemReason(const OsError& error);

struct OpenedFile;

// One file of the game, held open until the object goes (on a failure's
// way up as well, which gives back a lock on it). Every operation returns
// nothing when it worked, else the refusal.
class OsFile {
 public:
  OsFile() = default;
  OsFile(OsFile&& other) noexcept;
  OsFile& operator=(OsFile&& other) noexcept;
  OsFile(const OsFile&) = delete;
  OsFile& operator=(const OsFile&) = delete;
  ~OsFile();

  bool IsOpen() const { return handle_ != kNoHandle; }

  // The file's length in bytes.
  std::optional<OsError> Size(std::int64_t& size) const;
  // Reads size bytes at offset, again after a short read, until the end of
  // the file: got is less than size only there.
  std::optional<OsError> ReadAt(std::int64_t offset, void* bytes, std::size_t size, std::size_t& got) const;
  // Writes the bytes at offset in one call and syncs them to disk before it
  // returns (fdatasync, FlushFileBuffers), so that what the program says
  // next is stored survives a power cut. When the file takes fewer than
  // asked (a full disk or the size limit: kDiskFull), or the write fails
  // after changing the file, or the sync fails, the bytes it held there and
  // its length are put back first, so a failed write never leaves a torn
  // record or half a news entry.
  std::optional<OsError> WriteWholeOrRestore(std::int64_t offset, std::string_view bytes);
  // The news entry's writes: never take a byte back, since another program
  // may have appended to the file behind them without any lock, and
  // whatever it put there would go with them. Room is taken first, so that
  // a full disk or the file size limit leaves the file as it was; where the
  // write fails all the same, or its sync does, `written` tells what the
  // file holds of the bytes. Synced as above. WriteWholeAt writes at
  // offset (over an end-of-file mark); AppendWhole at the end of the file
  // as it is at the write, in append mode, so that the bytes land behind
  // whatever another writer appended meanwhile, lock or no lock, and no
  // such writer lands on them.
  struct Written {
    std::int64_t at = 0;    // where the bytes begin in the file
    std::size_t count = 0;  // how many of them are there: all, when only the sync failed
  };
  std::optional<OsError> WriteWholeAt(std::int64_t offset, std::string_view bytes, Written& written);
  std::optional<OsError> AppendWhole(std::string_view bytes, Written& written);
  // A write lock on the whole file, taken without waiting, of the kind that
  // other programs' record locks meet (and a file server passes on).
  // kHeldElsewhere: another program holds a lock on the file; any other
  // kind: the file system keeps no locks.
  std::optional<OsError> TryLockForWriting();
  // Gives back the lock that TryLockForWriting took.
  void Unlock();
  // Closes the file; a file system that reports a failed write only at the
  // close reports it here (as a write's refusal).
  std::optional<OsError> Close();

 private:
  friend OpenedFile OpenDataFile(const std::string& name);
  friend OpenedFile OpenNewsFile(const std::string& name);
  friend OpenedFile LookAtDataFile(const std::string& name);
  friend OpenedFile LookAtNewsFile(const std::string& name);

  // Large enough for any system's handle; -1 is no handle on all of them.
  static constexpr std::intptr_t kNoHandle = -1;
  explicit OsFile(std::intptr_t handle) : handle_(handle) {}

  std::intptr_t handle_ = kNoHandle;
};

// What an open gave: the file, or why it could not be opened.
struct OpenedFile {
  OsFile file;
  std::optional<OsError> error;
  bool creating = false;  // the error came from creating the missing file
  // A data file opened for writing only or for reading only: why opening
  // it for both was refused, which is why a read or a write of it fails.
  std::optional<OsError> bothRefused;
  std::string name;  // the name the file was opened by
};

// A data file of the current directory: opened read-write, created empty
// when missing (created, closed and opened again), else opened for writing
// only, else for reading only. A file it created has its name synced to
// disk (the directory) before it is used; a failed sync is a failed write
// of the file, reported as creating it. No sharing restriction, no lock. A
// directory, a FIFO, a device or a link that someone else could have
// planted there is refused (posix/open_files.h tells the rules).
OpenedFile OpenDataFile(const std::string& name);

// The game's news file of the current directory, opened read-write and
// created when missing, but only where its name is (never at the end of a
// link); one made meanwhile by another program is opened as it is. Where
// the name is missing and exactly one name of the directory matches it
// but for case (a game copied from DOS keeps LOGNOW.TXT), that file is the
// news file. The same rules as for a data file hold for what is opened,
// and for the name of a file it created.
OpenedFile OpenNewsFile(const std::string& name);

// The same files for a run that must change nothing (KAVRO --dry-run):
// opened for reading only, under the same rules, never created. A missing
// file gives neither a file nor an error: it reads as empty. Where the
// usual open would be refused for want of writing (a read-only news file,
// a directory in which a missing file cannot be made), that refusal is
// given, so that a dry run fails where the run itself would.
OpenedFile LookAtDataFile(const std::string& name);
OpenedFile LookAtNewsFile(const std::string& name);

// The current directory's full name, for a log's line, however long; where
// the system tells none (a directory removed, a parent that cannot be
// read), what can be said of it: "the current directory (<reason>; device
// D, inode I)".
std::string CurrentDirectory();

// The full name of the directory that holds the running program, for the
// place of its manual; empty when the system does not tell it.
std::string ProgramDirectory();

// Makes the named directory the current one, as if the program had been
// started there (a relative name is taken from the current directory); on
// Windows the name is UTF-8. The way to it is judged as the way to a game
// file is (every link on it by the same rules), and the directory judged is
// the one entered, so that a name changed meanwhile leads nowhere else.
// Nothing when it worked, else why not, in the words a one-line message
// gives it: "No such directory", "Not a directory", or the system's own,
// with the rule that refused in parentheses where one did.
std::optional<std::string> EnterDirectory(const std::string& name);

#endif  // KAVRO_COMMON_FILES_OS_FILE_H_
