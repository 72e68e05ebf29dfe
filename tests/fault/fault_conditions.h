#ifndef KAVRO_TESTS_FAULT_FAULT_CONDITIONS_H_
#define KAVRO_TESTS_FAULT_FAULT_CONDITIONS_H_

// Real faults for the real programs: a small file system that is full or
// has no free inode, files of every odd kind, an unprivileged user, a
// limit on open files, and a look at everything a directory holds.
//
//   std::string why;
//   if (!EnterPrivateMountNamespace(&why)) GTEST_SKIP() << why;
//   SmallDisk disk(dir.PathOf("disk"), "size=64k");
//   ... put files there ...
//   FillUp(disk.path());          // every block taken
//   RunRedirected(AsNobody({KAVRO_BINARY}), ...);

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Gives this process (and the programs it starts) a mount namespace of its
// own, so that the tmpfs mounts of a test are seen nowhere else and vanish
// with it. Needs root (CAP_SYS_ADMIN); false with the reason otherwise.
bool EnterPrivateMountNamespace(std::string* why);

// A tmpfs mounted at `path` (created) with the given options ("size=64k",
// "nr_inodes=4"), unmounted again when the object goes.
class SmallDisk {
 public:
  SmallDisk(std::string path, const std::string& options);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Writes a file named "filler" into `directory` until its file system has
// no free block left. Returns the free blocks left afterwards (0 when full).
unsigned long FillUp(const std::string& directory);

// Files of the kinds that must not be taken for a data file.
void MakeFifo(const std::string& path);
void MakeSymlink(const std::string& target, const std::string& path);

// A lease on a file, as a file server (Samba, say) takes one for a client
// that has the file open: while it is held, an open that conflicts with it
// (any open for writing under a read lease; any open at all under a write
// lease) does not succeed at once but waits for the holder to give way.
class Lease {
 public:
  Lease(const std::string& path, bool write);
  ~Lease();
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  // Empty when the lease is held; else why it could not be taken.
  const std::string& why() const { return why_; }

 private:
  int fd_ = -1;
  std::string why_;
};

// The command line that runs `argv` as the unprivileged user nobody
// (uid and gid 65534, no supplementary groups), and one that runs it with
// at most `limit` open files.
std::vector<std::string> AsNobody(std::vector<std::string> argv);
std::vector<std::string> WithOpenFileLimit(int limit, std::vector<std::string> argv);
// Keeps every descriptor above standard error (say, one that the test
// runner handed down) from reaching the programs this process starts, so
// that a limit on open files leaves them exactly the handles counted.
void KeepDescriptorsFromChildren();

// How a program's standard streams are left to it by whoever starts it.
enum class Streams {
  kOutputGone,    // output into a pipe that nobody reads any more
  kOutputClosed,  // standard output closed (`>&-`)
  kInputClosed,   // standard input closed (`<&-`)
};

// Runs `argv` in `directory` with standard input from these bytes (a pipe)
// and standard output into a pipe that is read, except as `streams` says;
// SIGPIPE as a shell leaves it. Returns the exit status, or 128 + the
// signal that ended the program.
int RunWithStreams(const std::vector<std::string>& argv, const std::string& directory, std::string_view input,
                   Streams streams);

// Everything a directory holds, as test_support::DirectoryBytes lists it.
using DirectorySnapshot = std::map<std::string, std::string>;

#endif  // KAVRO_TESTS_FAULT_FAULT_CONDITIONS_H_
