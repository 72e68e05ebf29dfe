#ifndef KAVRO_TESTS_SUPPORT_SMALL_DISK_H_
#define KAVRO_TESTS_SUPPORT_SMALL_DISK_H_

// Small file systems for the cases of a full disk and of no free inode: a
// tmpfs of a few pages or a few inodes, really full, in a mount namespace
// that no one else sees, and the one way to fill it.
//
//   std::string why;
//   if (!EnterPrivateMountNamespace(&why)) SKIP_CASE(why);
//   SmallDisk disk(dir.PathOf("disk"), "size=64k");
//   ... put files there ...
//   FillUp(disk.path());          // every block taken

#include <functional>
#include <string>

#include "tests/support/child_process.h"

namespace test_support {

// Gives this process (and the programs it starts) a mount namespace of its
// own, so that the tmpfs mounts of a test are seen nowhere else and vanish
// with it. Needs root (CAP_SYS_ADMIN); false with the reason otherwise.
bool EnterPrivateMountNamespace(std::string* why);

// A tmpfs mounted at `path` (created when missing) with the given options
// ("size=64k", "nr_inodes=4"), unmounted again when the object goes.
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

// Runs work in a child process whose current directory is a fresh tmpfs
// mounted there with the given options, in a mount namespace of the
// child's own, so that the work meets a real full file system and no one
// else sees the mount. Needs the superuser, or else an unprivileged user
// namespace; without either the result's text begins with "<skip: ".
ChildResult RunOnSmallTmpfs(const std::string& options, const std::function<std::string()>& work);

// Writes a file named "filler" into `directory` until its file system
// takes no further byte: whole blocks, then single bytes, so that no room
// is left in any block. Returns the free blocks left afterwards (0 when
// full).
unsigned long FillUp(const std::string& directory = ".");

// Fills the file system's table of files, in the current directory, until
// it takes no further entry.
void FillFileTable();

}  // namespace test_support

#endif  // KAVRO_TESTS_SUPPORT_SMALL_DISK_H_
