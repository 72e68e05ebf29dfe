#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <stdio.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "common/files/path_walk.h"
#include "tests/support/child_process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/file_links.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/skip.h"
#include "tests/support/unprivileged.h"

namespace {

using namespace test_support;

constexpr uid_t kRoot = 0;
constexpr uid_t kSomeoneElse = 65533;

// The game directory (the current one) as its owner and mode make it.
void GameDirectory(uid_t owner, mode_t mode) {
  GiveTo(".", owner);
  if (::chmod(".", mode) != 0) throw std::runtime_error("cannot set the game directory's mode");
}

std::string ErrorName(int error) {
  switch (error) {
    case EACCES:
      return "EACCES";
    case EISDIR:
      return "EISDIR";
    case ENOENT:
      return "ENOENT";
    case EEXIST:
      return "EEXIST";
    case ELOOP:
      return "ELOOP";
    case ENOTDIR:
      return "ENOTDIR";
    default:
      return "errno " + std::to_string(error);
  }
}

// What the walk gave for the open that the flags ask for (O_EXCL: the file
// made anew): the bytes of the file it opened, or its error and the rule
// that refused, if one did ("EACCES: a second name ...").
std::string Opened(const std::string& name, int flags) {
  const int mode = flags & O_ACCMODE;
  const Access access = mode == O_RDONLY   ? Access::kRead
                        : mode == O_WRONLY ? Access::kWrite
                                           : Access::kReadWrite;
  const Result<FileHandle> opened = (flags & O_EXCL) != 0 ? CreateGameFile(SystemFiles(), name, access)
                                                          : OpenGameFile(SystemFiles(), name, access);
  if (!opened) {
    const OsError& error = opened.error();
    return ErrorName(error.code) + (error.rule.empty() ? "" : ": " + std::string(error.rule));
  }
  const int fd = static_cast<int>(*opened);
  char bytes[256];
  const Result<std::size_t> got = SystemFiles().ReadAt(fd, 0, bytes, sizeof bytes);
  ::close(fd);
  return got ? std::string(bytes, *got) : "<unreadable>";
}

// The game directory, root's and written by no one else unless a case
// says so, and the files around a case: root's own, out of everyone
// else's reach (as /etc/shadow is), one of root's that all may read, and
// nobody's own.
constexpr char kRootsSecret[] = "root's secret";
constexpr char kRootsNotice[] = "root's notice";
constexpr char kNobodysFile[] = "nobody's file";
void Furnish() {
  GameDirectory(kRoot, 0755);
  if (::mkdir("private", 0700) != 0) throw std::runtime_error("cannot make root's directory");
  SetFileBytes("private/secret", kRootsSecret, 0600);
  SetFileBytes("notice", kRootsNotice, 0644);
  SetFileBytes("mine", kNobodysFile, 0644);
  GiveTo("mine", kNobody);
  if (::mkdir("nobodys", 0755) != 0) throw std::runtime_error("cannot make nobody's directory");
  GiveTo("nobodys", kNobody);
}

// Runs work in a child, as `user`, and without /proc where asked: its own
// mount namespace then has none, so the checks take their other way.
ChildResult InChild(uid_t user, bool withoutProc, const std::function<std::string()>& work) {
  return RunInChild([&]() -> std::string {
    if (withoutProc) {
      if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::umount2("/proc", MNT_DETACH) != 0) {
        return "<cannot do without /proc>";
      }
      if (::access("/proc/self/fd", F_OK) == 0) return "<cannot do without /proc>";
    }
    if (user != kRoot && (!DropToUnprivilegedUser() || ::access(".", X_OK) != 0)) return "<cannot reach>";
    return work();
  });
}

class GameFileWalkTest : public testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) SKIP_CASE("giving links and files to the user nobody needs root");
  }
};

// A FIFO or a device node of root's.
void MakeNode(const std::string& name, mode_t mode, dev_t device = 0) {
  if (::mknod(name.c_str(), mode, device) != 0) throw std::runtime_error("cannot make the node " + name);
}

// A socket that listens nowhere.
void MakeSocket(const std::string& name) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, name.c_str(), sizeof address.sun_path - 1);
  const bool made = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) ::close(fd);
  if (!made) throw std::runtime_error("cannot make the socket " + name);
}

// What a refusal gives, with the rule that refused.
constexpr char kUntrustedLink[] = "EACCES: a link of another user's to a file not theirs";
constexpr char kUntrustedOnTheWay[] = "EACCES: a link of another user's on the way, to what is not theirs";
constexpr char kSecondName[] = "EACCES: a second name (hard link) in a directory that others may write";
constexpr char kNothingCreated[] = "ENOENT: a link to a missing file, which is not created through it";
constexpr char kLinkInOthersDirectory[] = "EACCES: a link in another user's directory, to what is not theirs";
constexpr char kLinkInSharedDirectory[] = "EACCES: a link in a directory that its group or others may write";
constexpr char kFifo[] = "EACCES: a FIFO, not a regular file";
constexpr char kCharacterDevice[] = "EACCES: a character device, not a regular file";
constexpr char kBlockDevice[] = "EACCES: a block device, not a regular file";
constexpr char kSocket[] = "EACCES: a socket, not a regular file";
constexpr char kNamesUncountedWithoutProc[] =
    "EACCES: a file or link in a directory that others may write, whose names cannot be counted without "
    "/proc";

struct NameCase {
  const char* what;
  std::function<void()> make;  // puts KAVRO.DAT into the game directory
  int flags;
  std::string opened;  // the bytes read through what was opened, or the error
  uid_t user = kRoot;  // who opens it
  // Without /proc, where that differs: what cannot be checked is refused,
  // saying so.
  const char* openedWithoutProc = nullptr;
};

// Planted links and names, refused; the sysop's own links, followed. The
// game directory is the current one; what lies in private/ must never be
// opened, let alone changed, and nothing must appear there.
TEST_F(GameFileWalkTest, FollowsALinkOrTakesANameOnlyWhereItMay) {
  const auto rootsFile = [] { return std::string(std::filesystem::current_path() / "private/secret"); };
  const NameCase cases[] = {
      // Symbolic links.
      {"root's link to root's file", [] { MakeSymlink("private/secret", "KAVRO.DAT", kRoot); }, O_RDWR,
       kRootsSecret},
      {"nobody's link to its own file", [] { MakeSymlink("mine", "KAVRO.DAT", kNobody); }, O_RDWR,
       kNobodysFile},
      {"nobody's link, by a full path, to its own file",
       [] { MakeSymlink(std::filesystem::current_path() / "mine", "KAVRO.DAT", kNobody); }, O_RDWR,
       kNobodysFile},
      {"nobody's link to root's file", [] { MakeSymlink("private/secret", "KAVRO.DAT", kNobody); }, O_RDWR,
       kUntrustedLink},
      {"nobody's link to root's file, for reading only",
       [&] { MakeSymlink(rootsFile(), "KAVRO.DAT", kNobody); }, O_RDONLY, kUntrustedLink},
      {"nobody's link to its own link to root's file",
       [&] {
         MakeSymlink(rootsFile(), "nobodys/link", kNobody);
         MakeSymlink("nobodys/link", "KAVRO.DAT", kNobody);
       },
       O_RDWR, kUntrustedOnTheWay},
      {"nobody's link to root's directory", [] { MakeSymlink("private", "KAVRO.DAT", kNobody); }, O_RDONLY,
       kUntrustedLink},
      {"nobody's link to its own directory", [] { MakeSymlink("nobodys", "KAVRO.DAT", kNobody); }, O_RDONLY,
       "EISDIR"},
      // Every link on the way is judged, not only the name's own: behind
      // root's link, or in the middle of the path, nobody's link gains
      // nothing.
      {"root's link to nobody's link to root's file",
       [] {
         MakeSymlink("../private/secret", "nobodys/news", kNobody);
         MakeSymlink("nobodys/news", "KAVRO.DAT", kRoot);
       },
       O_RDWR, kUntrustedOnTheWay},
      {"root's link through nobody's link to root's directory",
       [] {
         MakeSymlink("../private", "nobodys/dir", kNobody);
         MakeSymlink("nobodys/dir/secret", "KAVRO.DAT", kRoot);
       },
       O_RDWR, kUntrustedOnTheWay},
      {"root's link by a full path through nobody's link to root's directory",
       [&] {
         MakeSymlink(std::filesystem::current_path() / "private", "nobodys/dir", kNobody);
         MakeSymlink(std::filesystem::current_path() / "nobodys/dir/secret", "KAVRO.DAT", kRoot);
       },
       O_RDONLY, kUntrustedOnTheWay},
      {"nobody's link through root's link to root's file",
       [&] {
         MakeSymlink(rootsFile(), "roots", kRoot);
         MakeSymlink("roots", "KAVRO.DAT", kNobody);
       },
       O_RDWR, kUntrustedLink},
      {"root's link to a hard link to root's file in nobody's directory",
       [] {
         MakeHardLink("private/secret", "nobodys/news");
         MakeSymlink("nobodys/news", "KAVRO.DAT", kRoot);
       },
       O_RDWR, kSecondName},
      {"root's link to root's link hard-linked into nobody's directory",
       [&] {
         MakeSymlink(rootsFile(), "private/link", kRoot);
         MakeHardLink("private/link", "nobodys/news");
         MakeSymlink("nobodys/news", "KAVRO.DAT", kRoot);
       },
       O_RDWR, kLinkInOthersDirectory},
      {"root's link to nobody's file in nobody's directory",
       [] {
         SetFileBytes("nobodys/news", kNobodysFile, 0644);
         GiveTo("nobodys/news", kNobody);
         MakeSymlink("nobodys/news", "KAVRO.DAT", kRoot);
       },
       O_RDWR, kNobodysFile},
      {"root's link through nobody's links to nobody's file",
       [] {
         ::mkdir("nobodys/real", 0755);
         GiveTo("nobodys/real", kNobody);
         SetFileBytes("nobodys/real/news", kNobodysFile, 0644);
         GiveTo("nobodys/real/news", kNobody);
         MakeSymlink("real", "nobodys/dir", kNobody);
         MakeSymlink("dir/news", "nobodys/news", kNobody);
         MakeSymlink("nobodys/news", "KAVRO.DAT", kRoot);
       },
       O_RDWR, kNobodysFile},
      {"root's link to root's file of one name in nobody's directory",
       [] {
         SetFileBytes("nobodys/news", "root's news", 0600);
         MakeSymlink("nobodys/news", "KAVRO.DAT", kRoot);
       },
       O_RDWR, "root's news", kRoot, kNamesUncountedWithoutProc},
      {"root's link along .. to root's file",
       [] { MakeSymlink("nobodys/../private/secret", "KAVRO.DAT", kRoot); }, O_RDWR, kRootsSecret},
      {"links that lead round in a loop",
       [] {
         MakeSymlink("../KAVRO.DAT", "nobodys/loop", kNobody);
         MakeSymlink("nobodys/loop", "KAVRO.DAT", kRoot);
       },
       O_RDWR, "ELOOP"},
      // Links that lead nowhere create nothing, whoever made them.
      {"nobody's link to a missing file, with O_CREAT",
       [] { MakeSymlink("private/new", "KAVRO.DAT", kNobody); }, O_RDWR | O_CREAT, kNothingCreated},
      {"root's link to a missing file, with O_CREAT", [] { MakeSymlink("private/new", "KAVRO.DAT", kRoot); },
       O_RDWR | O_CREAT, kNothingCreated},
      {"root's link to a missing file, with O_CREAT | O_EXCL",
       [] { MakeSymlink("private/new", "KAVRO.DAT", kRoot); }, O_WRONLY | O_CREAT | O_EXCL, "EEXIST"},
      // Hard links: a second name given where others could give it.
      {"a hard link to root's file in nobody's directory",
       [] {
         MakeHardLink("private/secret", "KAVRO.DAT");
         GameDirectory(kNobody, 0755);
       },
       O_RDWR, kSecondName},
      {"a hard link to root's file in root's directory open to all",
       [] {
         MakeHardLink("private/secret", "KAVRO.DAT");
         GameDirectory(kRoot, 0777);
       },
       O_RDONLY, kSecondName},
      {"a hard link to root's file in root's directory open to its group",
       [] {
         MakeHardLink("private/secret", "KAVRO.DAT");
         GameDirectory(kRoot, 0775);
       },
       O_RDWR, kSecondName},
      {"a hard link to root's file in a directory only root may write",
       [] {
         MakeHardLink("private/secret", "KAVRO.DAT");
         GameDirectory(kRoot, 0755);
       },
       O_RDWR, kRootsSecret},
      {"a hard link to nobody's file in nobody's directory",
       [] {
         MakeHardLink("mine", "KAVRO.DAT");
         GameDirectory(kNobody, 0755);
       },
       O_RDWR, kNobodysFile},
      {"root's link hard-linked into nobody's directory",
       [&] {
         MakeSymlink(rootsFile(), "private/link", kRoot);
         MakeHardLink("private/link", "KAVRO.DAT");
         GameDirectory(kNobody, 0755);
       },
       O_RDWR, kLinkInOthersDirectory},
      {"root's link of one name in nobody's directory",
       [] {
         MakeSymlink("private/secret", "KAVRO.DAT", kRoot);
         GameDirectory(kNobody, 0755);
       },
       O_RDWR, kLinkInOthersDirectory},
      {"root's own file of one name in nobody's directory",
       [] {
         SetFileBytes("KAVRO.DAT", "root's records", 0600);
         GameDirectory(kNobody, 0755);
       },
       O_RDWR, "root's records", kRoot, kNamesUncountedWithoutProc},
      {"root's link of one name in nobody's directory, to nobody's file",
       [] {
         MakeSymlink("mine", "KAVRO.DAT", kRoot);
         GameDirectory(kNobody, 0755);
       },
       O_RDWR, kNobodysFile},
      {"nobody's link in nobody's directory to its own file",
       [] {
         MakeSymlink("mine", "KAVRO.DAT", kNobody);
         GameDirectory(kNobody, 0755);
       },
       O_RDWR, kNobodysFile},
      {"nobody's link in nobody's directory to root's file",
       [] {
         MakeSymlink("private/secret", "KAVRO.DAT", kNobody);
         GameDirectory(kNobody, 0755);
       },
       O_RDWR, kUntrustedLink},
      {"root's link in root's directory open to its group",
       [] {
         MakeSymlink("mine", "KAVRO.DAT", kRoot);
         GameDirectory(kRoot, 0775);
       },
       O_RDWR, kLinkInSharedDirectory},
      {"root's link in root's sticky directory open to all",
       [] {
         MakeSymlink("private/secret", "KAVRO.DAT", kRoot);
         GameDirectory(kRoot, 01777);
       },
       O_RDWR, kRootsSecret, kRoot, kNamesUncountedWithoutProc},
      {"root's link through root's link in nobody's directory to root's file",
       [] {
         MakeSymlink("../private/secret", "nobodys/news", kRoot);
         MakeSymlink("nobodys/news", "KAVRO.DAT", kRoot);
       },
       O_RDWR, kLinkInOthersDirectory},
      // Only a regular file is opened, whoever made the name and wherever
      // a link leads: no device, FIFO or socket is opened at all.
      {"a FIFO", [] { MakeNode("KAVRO.DAT", S_IFIFO | 0666); }, O_RDWR, kFifo},
      {"a FIFO, for reading only", [] { MakeNode("KAVRO.DAT", S_IFIFO | 0666); }, O_RDONLY, kFifo},
      {"a character device", [] { MakeNode("KAVRO.DAT", S_IFCHR | 0666, ::makedev(1, 3)); }, O_RDWR,
       kCharacterDevice},
      {"a block device", [] { MakeNode("KAVRO.DAT", S_IFBLK | 0666, ::makedev(7, 0)); }, O_RDONLY,
       kBlockDevice},
      {"a socket", [] { MakeSocket("KAVRO.DAT"); }, O_RDWR, kSocket},
      {"root's link to a character device",
       [] {
         MakeNode("private/null", S_IFCHR | 0666, ::makedev(1, 3));
         MakeSymlink("private/null", "KAVRO.DAT", kRoot);
       },
       O_RDWR, kCharacterDevice},
      // Run by an unprivileged user, its own links are followed as before.
      {"nobody runs it: its own link to root's readable file",
       [] { MakeSymlink("notice", "KAVRO.DAT", kNobody); }, O_RDONLY, kRootsNotice, kNobody},
      {"nobody runs it: root's link to root's readable file",
       [] { MakeSymlink("notice", "KAVRO.DAT", kRoot); }, O_RDONLY, kRootsNotice, kNobody},
      {"nobody runs it: its own link to its own link to root's readable file",
       [] {
         MakeSymlink("../notice", "nobodys/notice", kNobody);
         MakeSymlink("nobodys/notice", "KAVRO.DAT", kNobody);
       },
       O_RDONLY, kRootsNotice, kNobody},
      {"nobody runs it: root's link through another user's link to root's readable file",
       [] {
         MakeSymlink("../notice", "nobodys/notice", kSomeoneElse);
         MakeSymlink("nobodys/notice", "KAVRO.DAT", kRoot);
       },
       O_RDONLY, kUntrustedOnTheWay, kNobody},
      {"nobody runs it: another user's link to root's readable file",
       [] { MakeSymlink("notice", "KAVRO.DAT", kSomeoneElse); }, O_RDONLY, kUntrustedLink, kNobody},
      // A second name of the program's own file is refused where others
      // may write the directory, whoever runs it: whoever put it there
      // (a hard link to the sysop's ~/.ssh/authorized_keys) would have the
      // program write into it.
      {"nobody runs it: its own hard-linked file in its directory open to its group",
       [] {
         MakeHardLink("mine", "KAVRO.DAT");
         GameDirectory(kNobody, 0775);
       },
       O_RDWR, kSecondName, kNobody},
      {"root runs it: its own hard-linked file in nobody's directory open to its group",
       [] {
         MakeHardLink("private/secret", "KAVRO.DAT");
         GameDirectory(kNobody, 0775);
       },
       O_RDWR, kSecondName},
  };
  for (const bool withoutProc : {false, true}) {
    for (const NameCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (withoutProc ? ", without /proc" : ""));
      ScratchDir dir;
      Furnish();
      c.make();
      const auto before = DirectoryBytes("private");
      const ChildResult child = InChild(c.user, withoutProc, [&] { return Opened("KAVRO.DAT", c.flags); });
      if (child.text == "<cannot reach>") SKIP_CASE("the user nobody cannot reach " + dir.path());
      EXPECT_EQ(child.text, withoutProc && c.openedWithoutProc ? c.openedWithoutProc : c.opened);
      EXPECT_EQ(DirectoryBytes("private"), before);
      EXPECT_EQ(FileBytes("private/secret"), kRootsSecret);
    }
  }
}

// Every open made while the name keeps changing must end in a refusal or
// in a file that the name may lead to, and both must have happened: the
// race was run both ways.
struct RaceCase {
  const char* what;
  std::function<void()> make;
  std::function<void()> change;       // one step of the other process
  const char* allowed;                // what an open may give besides a refusal; nullptr: nothing
  const char* neverOpened = nullptr;  // a node that no open may reach, not even for a moment
};

// Counts the opens of a file, from this moment on (inotify).
class OpenWatch {
 public:
  explicit OpenWatch(const std::string& path)
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
        watching_(fd_ >= 0 && ::inotify_add_watch(fd_, path.c_str(), IN_OPEN) >= 0) {}
  ~OpenWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;
  bool watching() const { return watching_; }
  int Opens() {
    alignas(inotify_event) char events[4096];
    for (ssize_t n; (n = ::read(fd_, events, sizeof events)) > 0;) {
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if ((event->mask & IN_OPEN) != 0) ++opens_;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return opens_;
  }

 private:
  int fd_;
  bool watching_;
  int opens_ = 0;
};

// Root's link KAVRO.DAT to nobodys/dir/secret; nobody's own directory
// nobodys/real holds nobody's file of that name, and nobody's link
// nobodys/planted leads to root's directory.
void MiddleOfThePath() {
  if (::mkdir("nobodys/real", 0755) != 0) throw std::runtime_error("cannot make nobody's second directory");
  GiveTo("nobodys/real", kNobody);
  SetFileBytes("nobodys/real/secret", kNobodysFile, 0644);
  GiveTo("nobodys/real/secret", kNobody);
  MakeSymlink("../private", "nobodys/planted", kNobody);
  MakeSymlink("nobodys/dir/secret", "KAVRO.DAT", kRoot);
}

TEST_F(GameFileWalkTest, ANameChangedBetweenLooksNeverGetsPast) {
  const auto exchange = [] {
    // Both names stay; what each is changes at once.
    ::renameat2(AT_FDCWD, "planted", AT_FDCWD, "KAVRO.DAT", RENAME_EXCHANGE);
  };
  const RaceCase cases[] = {
      {"nobody's link to its own file swapped with one to root's",
       [] {
         MakeSymlink("mine", "KAVRO.DAT", kNobody);
         MakeSymlink("private/secret", "planted", kNobody);
       },
       exchange, kNobodysFile},
      {"root's link to root's file swapped with nobody's to root's secret",
       [] {
         MakeSymlink("notice", "KAVRO.DAT", kRoot);
         MakeSymlink("private/secret", "planted", kNobody);
       },
       exchange, kRootsNotice},
      {"nobody's own file swapped with a hard link to root's",
       [] {
         SetFileBytes("KAVRO.DAT", kNobodysFile, 0644);
         GiveTo("KAVRO.DAT", kNobody);
         MakeHardLink("private/secret", "planted");
         GameDirectory(kNobody, 0755);
       },
       exchange, kNobodysFile},
      // In the middle of the path behind root's link, nobody's directory
      // and nobody's link to root's directory trade places.
      {"a directory on the way swapped with nobody's link to root's directory",
       [] {
         MiddleOfThePath();
         ::rename("nobodys/real", "nobodys/dir");
       },
       [] { ::renameat2(AT_FDCWD, "nobodys/planted", AT_FDCWD, "nobodys/dir", RENAME_EXCHANGE); },
       kNobodysFile},
      {"nobody's link on the way swapped with one to root's directory",
       [] {
         MiddleOfThePath();
         MakeSymlink("real", "nobodys/dir", kNobody);
       },
       [] { ::renameat2(AT_FDCWD, "nobodys/planted", AT_FDCWD, "nobodys/dir", RENAME_EXCHANGE); },
       kNobodysFile},
      // Between the look that judges the name and the open, nobody swaps
      // it for a second name of a device node of root's: the device is
      // never opened, not even to be refused.
      {"nobody's own file swapped with a hard link to a device",
       [] {
         SetFileBytes("KAVRO.DAT", kNobodysFile, 0644);
         GiveTo("KAVRO.DAT", kNobody);
         MakeNode("private/null", S_IFCHR | 0666, ::makedev(1, 3));
         MakeHardLink("private/null", "planted");
         GameDirectory(kNobody, 0755);
       },
       exchange, kNobodysFile, "private/null"},
      // The second name comes and goes: between the open and the count of
      // names, the file may seem to have one name only.
      {"a hard link to root's file made and taken away", [] { GameDirectory(kNobody, 0755); },
       [] {
         ::link("private/secret", "KAVRO.DAT");
         ::unlink("KAVRO.DAT");
       },
       nullptr},
  };
  // Without /proc each of these is refused whatever the name is at the
  // time, as the table above shows.
  // At least kOpens opens, and more until each way has been met kMet
  // times (a busy machine may hold the other process back), up to
  // kMostOpens.
  constexpr int kOpens = 10000;
  constexpr int kMet = 100;
  constexpr int kMostOpens = 300000;
  for (const RaceCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    Furnish();
    c.make();
    int refused = 0, allowed = 0;
    std::map<std::string, int> wrong;
    std::optional<OpenWatch> watch;
    if (c.neverOpened != nullptr) {
      watch.emplace(c.neverOpened);
      ASSERT_TRUE(watch->watching()) << "cannot watch " << c.neverOpened;
    }
    {
      const test_support::RepeatingChild changer(c.change);
      const int needAllowed = c.allowed != nullptr ? kMet : 0;
      for (int i = 0; i < kMostOpens && (i < kOpens || refused < kMet || allowed < needAllowed); ++i) {
        const std::string opened = Opened("KAVRO.DAT", O_RDWR);
        if (opened.starts_with("EACCES")) {
          ++refused;
        } else if (c.allowed != nullptr && opened == c.allowed) {
          ++allowed;
        } else if (opened != "ENOENT" && opened != "ELOOP") {  // no name just then, or it kept changing
          ++wrong[opened];
        }
      }
    }
    EXPECT_EQ(wrong, (std::map<std::string, int>{})) << "opened what the name must not lead to";
    if (watch) {
      EXPECT_EQ(watch->Opens(), 0) << c.neverOpened << " was opened";
    }
    EXPECT_GT(refused, 0) << "the planted name was never met";
    if (c.allowed != nullptr) {
      EXPECT_GT(allowed, 0) << "the allowed name was never met";
    }
    EXPECT_EQ(FileBytes("private/secret"), kRootsSecret);
  }
}

}  // namespace

namespace {

// Which directory the walk reached, by the name the case knows it by, or
// its error and the rule that refused.
std::string Reached(const std::string& name, const std::map<std::string, std::string>& known) {
  const Result<Place> place = ReachGameDirectory(SystemFiles(), name);
  if (!place)
    return ErrorName(place.error().code) +
           (place.error().rule.empty() ? "" : ": " + std::string(place.error().rule));
  const FileHandle held = place->directory.get();
  struct stat reached;
  const bool looked =
      ::fstatat(held == kNoFile ? AT_FDCWD : static_cast<int>(held), "", &reached, AT_EMPTY_PATH) == 0;
  for (const auto& [label, path] : known) {
    struct stat status;
    if (looked && ::stat(path.c_str(), &status) == 0 && status.st_dev == reached.st_dev &&
        status.st_ino == reached.st_ino) {
      return label;
    }
  }
  return "<another directory>";
}

// The game directory named on a command line is reached by the same rules
// as a game file: every link on the way judged, from the root for a full
// name. Nobody owns board/ and keeps its game directory there.
TEST_F(GameFileWalkTest, ReachesTheNamedDirectoryOnlyWhereItMay) {
  constexpr char kUntrustedDirectory[] = "EACCES: a link of another user's to a directory not theirs";
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string name;
    std::string reached;
  };
  const Case cases[] = {
      {"the board user's own directory", [] {}, "board/lord", "lord"},
      {"by its full path", [] {}, "", "lord"},
      {"the current directory", [] {}, ".", "game"},
      {"up and down again", [] {}, "board/../board/lord/..", "board"},
      {"root's link in root's directory to it", [] { MakeSymlink("board/lord", "door", kRoot); }, "door",
       "lord"},
      {"the board user's link to its own directory", [] { MakeSymlink("lord", "board/today", kNobody); },
       "board/today", "lord"},
      {"the board user's link in its directory to root's",
       [] { MakeSymlink("../private", "board/lord2", kNobody); }, "board/lord2", kUntrustedDirectory},
      {"root's link in the board user's directory to root's",
       [] { MakeSymlink("../private", "board/lord2", kRoot); }, "board/lord2", kLinkInOthersDirectory},
      {"the board user's link on the way to root's directory", [] { MakeSymlink("..", "board/up", kNobody); },
       "board/up/private", kUntrustedOnTheWay},
      {"a file", [] {}, "board/lord/lognow.txt", "ENOTDIR"},
      {"a missing directory", [] {}, "board/gone", "ENOENT"},
      {"no name at all", [] {}, "", "ENOENT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    Furnish();
    if (::mkdir("board", 0755) != 0 || ::mkdir("board/lord", 0755) != 0) FAIL() << "cannot make board/lord";
    SetFileBytes("board/lord/lognow.txt", "", 0644);
    for (const char* owned : {"board", "board/lord", "board/lord/lognow.txt"}) GiveTo(owned, kNobody);
    c.make();
    const std::string here = std::filesystem::current_path();
    const std::map<std::string, std::string> known = {{"game", here},
                                                      {"board", here + "/board"},
                                                      {"lord", here + "/board/lord"},
                                                      {"private", here + "/private"}};
    const std::string name = std::string(c.what) == "by its full path" ? here + "/board/lord" : c.name;
    for (const bool withoutProc : {false, true}) {
      SCOPED_TRACE(withoutProc ? "without /proc" : "with /proc");
      const ChildResult child = InChild(kRoot, withoutProc, [&] { return Reached(name, known); });
      EXPECT_EQ(child.text, c.reached);
    }
  }
}

}  // namespace
