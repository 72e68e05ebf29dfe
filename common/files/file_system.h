#ifndef KAVRO_COMMON_FILES_FILE_SYSTEM_H_
#define KAVRO_COMMON_FILES_FILE_SYSTEM_H_

// The operating system's file services as the file layer asks for them,
// each a system call or a few, deciding nothing (leveldb's Env): what to
// open, create or look at and when (game_files.cc), the way to a name with
// the rules on its links (path_walk.cc, link_judge.cc) and the steps of a
// durable write (durable_writes.cc) are written once above them. posix/
// and windows/ hold the system calls and their codes; the tests have a
// fake of them (tests/support/fake_file_system.h).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/files/os_error.h"

// A file, directory or name held open: large enough for any system's
// handle; -1 is none on all of them.
using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;

enum class Access : std::uint8_t { kRead, kWrite, kReadWrite };

// What a name is, looked at as itself (a link not followed).
enum class EntryKind : std::uint8_t {
  kRegular,  // a file on disk, the only kind that holds records or news
  kDirectory,
  kLink,  // a symbolic link or a junction: leads elsewhere
  kFifo,  // a FIFO or a pipe
  kCharacterDevice,
  kBlockDevice,
  kSocket,
  kOther,
};

// Who owns an entry, as the system names users: a user id's bytes, a
// SID's (at most 68); none where the system does not say, which matches no
// one. A plain value, as every look gives one.
class Owner {
 public:
  static constexpr std::size_t kMostBytes = 68;
  Owner() = default;
  Owner(const void* bytes, std::size_t size) : size_(static_cast<std::uint8_t>(std::min(size, kMostBytes))) {
    std::memcpy(bytes_, bytes, size_);
  }
  // The bytes of a name, as a test's users are named.
  Owner(const char* name) : Owner(name, std::string_view(name).size()) {}

  bool empty() const { return size_ == 0; }
  const unsigned char* data() const { return bytes_; }
  std::size_t size() const { return size_; }
  friend bool operator==(const Owner& a, const Owner& b) {
    if (a.size_ != b.size_) return false;
    for (std::size_t i = 0; i < a.size_; ++i) {
      if (a.bytes_[i] != b.bytes_[i]) return false;
    }
    return true;
  }

 private:
  std::uint8_t size_ = 0;
  unsigned char bytes_[kMostBytes];  // only the first size_ are the owner's
};

class FileSystem;

// A handle given back to its system when the object goes.
class Held {
 public:
  Held() = default;
  Held(FileSystem& system, FileHandle handle) : system_(&system), handle_(handle) {}
  Held(Held&& other) noexcept : system_(other.system_), handle_(std::exchange(other.handle_, kNoFile)) {}
  Held& operator=(Held&& other) noexcept {
    if (this != &other) {
      Reset();
      system_ = other.system_;
      handle_ = std::exchange(other.handle_, kNoFile);
    }
    return *this;
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() { Reset(); }

  FileHandle get() const { return handle_; }
  FileSystem* system() const { return system_; }
  FileHandle release() { return std::exchange(handle_, kNoFile); }
  void Reset() {
    if (handle_ != kNoFile) Give(std::exchange(handle_, kNoFile));
  }

 private:
  // Gives the handle back to its system.
  void Give(FileHandle handle) const;

  FileSystem* system_ = nullptr;
  FileHandle handle_ = kNoFile;
};

// Who may change what a directory holds, as the rules on names read it.
struct Writers {
  Owner owner;
  bool othersMayWrite = true;  // someone besides its owner (and the trusted) may add or remove entries
  bool othersMayMove = true;   // ... and rename or replace anyone's entries (it is not sticky)
};

// A directory that the walk looks names up in, held so that the way to it
// may change meanwhile without changing where the next name is found.
struct Place {
  Held directory;    // kNoFile: the current directory, which the process holds
  std::string path;  // its name, where the system finds names by their path (Windows); else empty
  // What stays where it is until the walk's end is open: the links and
  // directories passed, where the system can hold a name only so (Windows).
  std::vector<Held> pinned;
  Writers writers;
};

// A name looked at as itself, through a handle that opens nothing of it.
struct Looked {
  Held look;
  EntryKind kind = EntryKind::kOther;
  Owner owner;
  std::uint32_t names = 1;  // its names, second names (hard links) included
};

// Whether an entry has no name but the one it was looked at by.
enum class Names : std::uint8_t {
  kOne,
  kMore,
  kUncountedUnreadable,   // its directory cannot be read
  kUncountedWithoutProc,  // only /proc tells the name of an open file, and there is none
  kUncountedTooDeep,      // its path is too long to be told
  kUncountedChanging,     // its directory was removed or moved meanwhile
};

// The components of a name still to be walked, the next one last (so that
// a link's target goes in front of the rest at the cheap end).
using Components = std::vector<std::string>;

// Where a walk stands: the directory it is in and what is left of the name.
struct Way {
  Place place;
  Components rest;
};

// One write: how many of its bytes the file took, from where, and, where it
// took fewer (a full disk, the file size limit), the call failed or the
// sync after it did, why.
struct Wrote {
  std::int64_t at = 0;
  std::size_t count = 0;
  Status error;
};

class FileSystem {
 public:
  // Files held open.

  virtual Result<std::int64_t> Size(FileHandle file) = 0;
  // Up to size bytes at offset, again after a short read, until the end
  // of the file: fewer only there.
  Result<std::size_t> ReadAt(FileHandle file, std::int64_t offset, void* bytes, std::size_t size);
  // One read of up to size bytes at offset (again where a signal cut it
  // off before it read anything): 0 at or past the end.
  virtual Result<std::size_t> ReadSomeAt(FileHandle file, std::int64_t offset, void* bytes,
                                         std::size_t size) = 0;
  // One write of the bytes at offset.
  virtual Wrote WriteAt(FileHandle file, std::int64_t offset, std::string_view bytes) = 0;
  // One write at the end of the file as it is at the write (append mode),
  // behind whatever another writer appended meanwhile.
  virtual Wrote Append(FileHandle file, std::string_view bytes) = 0;
  // What the file holds, and the length it needs to be read back, to disk.
  virtual Status Sync(FileHandle file) = 0;
  // Room for the bytes from `from` (the file's length) to `to` taken
  // before they are written, the length kept, where the system can take
  // it; the refusal where the disk or the file size limit has none.
  virtual Status TakeRoom(FileHandle file, std::int64_t from, std::int64_t to) = 0;
  // Cuts the file to `length`.
  virtual void Cut(FileHandle file, std::int64_t length) = 0;
  // A write lock on the whole file, of the kind other programs' locks meet,
  // taken without waiting: kHeldElsewhere while another program holds one.
  virtual Status TryLock(FileHandle file) = 0;
  virtual void Unlock(FileHandle file) = 0;
  // A failed write that the system reports only at the close comes here.
  virtual Status Close(FileHandle file) = 0;

  // Names, for the walk (path_walk.h).

  // Where a walk of `name` begins: at the root of a full name, else at
  // the current directory; and the components after it. `directory`: the
  // name is of a directory, not of a file.
  virtual Result<Way> Start(std::string_view name, bool directory) = 0;
  // `component` of `place` as itself. `asDirectory`: a directory is
  // expected, which mounts one where it is an automount point.
  virtual Result<Looked> Look(const Place& place, const std::string& component, bool asDirectory) = 0;
  // The place that `entry`, a directory looked at by `component` in
  // `place`, is, for the walk to go on in.
  virtual Result<Place> Enter(Place place, const std::string& component, Looked entry) = 0;
  // The way on through `link`, looked at by `component` in the way's
  // place: the components of its target in front of the rest, and a
  // target that begins at a root from that root.
  virtual Result<Way> FollowLink(Way way, const std::string& component, Looked link) = 0;
  // How many names the entry has, that one of `place` among them.
  virtual Names CountNames(const Place& place, const std::string& component, const Looked& entry) = 0;
  // Opens, with `access`, exactly the file that `entry` (looked at by
  // `component` in `place`) stands for, and nothing put under its name
  // since.
  virtual Result<FileHandle> OpenLooked(const Place& place, const std::string& component, const Looked& entry,
                                        Access access) = 0;
  // Makes `component` of `place` anew (kExists where the name is taken,
  // by anything, a link included), opened with `access`.
  virtual Result<FileHandle> Create(const Place& place, const std::string& component, Access access) = 0;
  // Gives a file just made in `place` to that directory's owner (and
  // group), where this program may give its files away (root may).
  virtual bool MayGiveFilesAway() = 0;
  virtual Status GiveToOwnerOf(const Place& place, FileHandle file) = 0;
  // Makes the name of a file just made in `place` survive a power cut.
  virtual Status SyncNewName(const Place& place, FileHandle file) = 0;
  // Removes the file just made by `component` in `place`, whose name could
  // not be made to last: only while the name is still that file's and the
  // file still empty.
  virtual void RemoveNew(const Place& place, const std::string& component, Held file) = 0;
  // Makes `place` the current directory, as the walk judged it.
  virtual Status EnterPlace(const Place& place) = 0;
  // At most this many links on one way, as the system itself follows.
  virtual int MostLinks() const = 0;
  // A refusal of the layer's own: `is` in the system's code, with the
  // rule.
  virtual OsError Refusal(OsError::Is is, const char* rule = nullptr) const;
  // Whether `owner` is the program's own user; whether the program trusts
  // it: its own user, or the system's own (root; SYSTEM, the
  // Administrators). Asked only where a rule needs it.
  virtual bool IsMe(const Owner& owner) = 0;
  virtual bool Trusted(const Owner& owner) = 0;

  // The current directory's names.

  // The one name of the current directory that is `name` in another case,
  // where the system tells case apart and there is exactly one.
  virtual std::optional<std::string> OtherCaseName(const std::string& name) = 0;
  // The name as the directory spells it, where the system finds names in
  // any case (LOGNOW.TXT for lognow.txt).
  virtual std::string SpelledName(const std::string& name) = 0;
  // Whether the current directory would take a new file `name` (a look
  // that makes nothing), and whether this program may write `file`, opened
  // for reading by `name`.
  virtual Status MayCreate(const std::string& name) = 0;
  virtual Status MayWrite(FileHandle file, const std::string& name) = 0;

 protected:
  // Never deleted through this interface: the running system's lives as
  // long as the program, with nothing to do at its end.
  ~FileSystem() = default;
};

// The running system's.
FileSystem& SystemFiles();

#endif  // KAVRO_COMMON_FILES_FILE_SYSTEM_H_
