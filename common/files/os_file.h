#ifndef KAVRO_COMMON_FILES_OS_FILE_H_
#define KAVRO_COMMON_FILES_OS_FILE_H_

// The game's files as RecordFile, the settings and NewsLog use them: how
// each is opened, created or only looked at, and the writes that never
// leave a torn record or take back another program's bytes. Written once
// for every system over its primitives (file_system.h).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/files/file_system.h"
#include "common/files/os_error.h"

// One file of the game, held open until the object goes (on a failure's
// way up as well, which gives back a lock on it).
class OsFile {
 public:
  OsFile() = default;
  // Takes over a handle of that system's.
  OsFile(FileSystem& system, FileHandle handle) : file_(system, handle) {}

  bool IsOpen() const { return file_.get() != kNoFile; }

  // The file's length in bytes.
  Result<std::int64_t> Size() const;
  // Reads up to size bytes at offset, again after a short read, until the
  // end of the file: fewer only there.
  Result<std::size_t> ReadAt(std::int64_t offset, void* bytes, std::size_t size) const;
  // A record's write: the bytes at offset in one call, synced to disk
  // before it returns, so that what the program says next is stored
  // survives a power cut (durable_writes.h). When the file takes fewer than
  // asked (a full disk or the size limit: kDiskFull), or the write fails
  // after changing the file, or the sync fails, the bytes it held there and
  // its length are put back first, so a failed write never leaves a torn
  // record.
  Status WriteWholeOrRestore(std::int64_t offset, std::string_view bytes);
  // The news entry's writes: never take a byte back, since another program
  // may have appended to the file behind them without any lock, and
  // whatever it put there would go with them. Room is taken first, so that
  // a full disk or the file size limit leaves the file as it was. What the
  // file holds of the bytes comes back (all of them when only the sync
  // failed), with the refusal where the write or its sync failed. Synced
  // as above. WriteWholeAt writes at
  // offset (over an end-of-file mark); AppendWhole at the end of the file
  // as it is at the write, in append mode, so that the bytes land behind
  // whatever another writer appended meanwhile, lock or no lock, and no
  // such writer lands on them.
  Wrote WriteWholeAt(std::int64_t offset, std::string_view bytes);
  Wrote AppendWhole(std::string_view bytes);
  // A write lock on the whole file, taken without waiting, of the kind that
  // other programs' record locks meet (and a file server passes on).
  // kHeldElsewhere: another program holds a lock on the file; any other
  // kind: the file system keeps no locks.
  Status TryLockForWriting();
  // Gives back the lock that TryLockForWriting took.
  void Unlock();
  // Closes the file; a file system that reports a failed write only at the
  // close reports it here (as a write's refusal).
  Status Close();

 private:
  FileSystem& system() const { return *file_.system(); }

  Held file_;
};

// What an open gave: the file, or why it could not be opened.
struct OpenedFile {
  OsFile file;
  std::optional<OsError> error;
  bool creating = false;  // the error came from making the missing file
  // This open made the file (an open that changes nothing: it would).
  bool made = false;
  // A data file opened for writing only or for reading only: why opening
  // it for both was refused, which is why a read or a write of it fails.
  std::optional<OsError> bothRefused;
  std::string name;  // the name the file was opened by
};

// A data file of the current directory: opened read-write, made empty
// when missing (made, closed and opened again), else opened for writing
// only, else for reading only. No sharing restriction, no lock. What is
// opened and how a file is made are the walk's (path_walk.h): a directory,
// a FIFO, a device or a link that someone else could have planted there is
// refused, and a file made has its name synced to disk before it is used
// (a failed sync is a failed write of the file, reported as making it,
// and leaves no file).
OpenedFile OpenDataFile(const std::string& name, FileSystem& system = SystemFiles());

// The game's news file of the current directory, opened read-write and
// made when missing, but only where its name is (never at the end of a
// link); one made meanwhile by another program is opened as it is. Where
// the name is missing and exactly one name of the directory matches it
// but for case (a game copied from DOS keeps LOGNOW.TXT), that file is the
// news file; its name is as the directory spells it. The same rules as for
// a data file hold for what is opened and for a file it makes.
OpenedFile OpenNewsFile(const std::string& name, FileSystem& system = SystemFiles());

// The same files for a run that must change nothing (KAVRO --dry-run):
// opened for reading only, under the same rules, never made. A missing
// file gives neither a file nor an error, but `made`: it reads as empty,
// and the run itself would make it. Where the usual open would be refused
// for want of writing (a read-only news file, a directory in which a
// missing file cannot be made), that refusal is given, so that a dry run
// fails where the run itself would.
OpenedFile LookAtDataFile(const std::string& name, FileSystem& system = SystemFiles());
OpenedFile LookAtNewsFile(const std::string& name, FileSystem& system = SystemFiles());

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
// gives it: "No such directory", "Not a directory", "Permission denied" or
// the system's own, with the rule that refused in parentheses where one
// did.
std::optional<std::string> EnterDirectory(const std::string& name, FileSystem& system = SystemFiles());

#endif  // KAVRO_COMMON_FILES_OS_FILE_H_
