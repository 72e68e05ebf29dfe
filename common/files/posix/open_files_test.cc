#include "common/files/posix/open_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "common/files/posix/read_all_at.h"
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
    default:
      return "errno " + std::to_string(error);
  }
}

// What OpenGameFile gave: the bytes of the file it opened, or its error.
std::string Opened(const std::string& name, int flags) {
  const int fd = OpenGameFile(name, flags);
  if (fd < 0) return ErrorName(errno);
  char bytes[256];
  const ssize_t got = ReadAllAt(fd, bytes, sizeof bytes, 0);
  ::close(fd);
  return got < 0 ? "<unreadable>" : std::string(bytes, static_cast<size_t>(got));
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

class OpenGameFileTest : public testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) SKIP_CASE("giving links and files to the user nobody needs root");
  }
};

struct NameCase {
  const char* what;
  std::function<void()> make;  // puts KAVRO.DAT into the game directory
  int flags;
  std::string opened;  // the bytes read through what was opened, or the error
  uid_t user = kRoot;  // who opens it
  // Without /proc, where that differs: what cannot be checked is refused.
  const char* openedWithoutProc = nullptr;
};

// Planted links and names, refused; the sysop's own links, followed. The
// game directory is the current one; what lies in private/ must never be
// opened, let alone changed, and nothing must appear there.
TEST_F(OpenGameFileTest, FollowsALinkOrTakesANameOnlyWhereItMay) {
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
       "EACCES"},
      {"nobody's link to root's file, for reading only",
       [&] { MakeSymlink(rootsFile(), "KAVRO.DAT", kNobody); }, O_RDONLY, "EACCES"},
      {"nobody's link to its own link to root's file",
       [&] {
         MakeSymlink(rootsFile(), "nobodys/link", kNobody);
         MakeSymlink("nobodys/link", "KAVRO.DAT", kNobody);
       },
       O_RDWR, "EACCES"},
      {"nobody's link to root's directory", [] { MakeSymlink("private", "KAVRO.DAT", kNobody); }, O_RDONLY,
       "EACCES"},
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
       O_RDWR, "EACCES"},
      {"root's link through nobody's link to root's directory",
       [] {
         MakeSymlink("../private", "nobodys/dir", kNobody);
         MakeSymlink("nobodys/dir/secret", "KAVRO.DAT", kRoot);
       },
       O_RDWR, "EACCES"},
      {"root's link by a full path through nobody's link to root's directory",
       [&] {
         MakeSymlink(std::filesystem::current_path() / "private", "nobodys/dir", kNobody);
         MakeSymlink(std::filesystem::current_path() / "nobodys/dir/secret", "KAVRO.DAT", kRoot);
       },
       O_RDONLY, "EACCES"},
      {"nobody's link through root's link to root's file",
       [&] {
         MakeSymlink(rootsFile(), "roots", kRoot);
         MakeSymlink("roots", "KAVRO.DAT", kNobody);
       },
       O_RDWR, "EACCES"},
      {"root's link to a hard link to root's file in nobody's directory",
       [] {
         MakeHardLink("private/secret", "nobodys/news");
         MakeSymlink("nobodys/news", "KAVRO.DAT", kRoot);
       },
       O_RDWR, "EACCES"},
      {"root's link to root's link hard-linked into nobody's directory",
       [&] {
         MakeSymlink(rootsFile(), "private/link", kRoot);
         MakeHardLink("private/link", "nobodys/news");
         MakeSymlink("nobodys/news", "KAVRO.DAT", kRoot);
       },
       O_RDWR, "EACCES"},
      // What the sysop sets up is followed: root's link to the board
      // user's file in the board user's directory, through the board
      // user's own links there, or to a file of root's kept there.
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
       O_RDWR, "root's news", kRoot, "EACCES"},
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
       [] { MakeSymlink("private/new", "KAVRO.DAT", kNobody); }, O_RDWR | O_CREAT, "ENOENT"},
      {"root's link to a missing file, with O_CREAT", [] { MakeSymlink("private/new", "KAVRO.DAT", kRoot); },
       O_RDWR | O_CREAT, "ENOENT"},
      {"root's link to a missing file, with O_CREAT | O_EXCL",
       [] { MakeSymlink("private/new", "KAVRO.DAT", kRoot); }, O_WRONLY | O_CREAT | O_EXCL, "EEXIST"},
      // Hard links: a second name given where others could give it.
      {"a hard link to root's file in nobody's directory",
       [] {
         MakeHardLink("private/secret", "KAVRO.DAT");
         GameDirectory(kNobody, 0755);
       },
       O_RDWR, "EACCES"},
      {"a hard link to root's file in root's directory open to all",
       [] {
         MakeHardLink("private/secret", "KAVRO.DAT");
         GameDirectory(kRoot, 0777);
       },
       O_RDONLY, "EACCES"},
      {"a hard link to root's file in root's directory open to its group",
       [] {
         MakeHardLink("private/secret", "KAVRO.DAT");
         GameDirectory(kRoot, 0775);
       },
       O_RDWR, "EACCES"},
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
       O_RDWR, "EACCES"},
      {"root's link of one name in nobody's directory",
       [] {
         MakeSymlink("private/secret", "KAVRO.DAT", kRoot);
         GameDirectory(kNobody, 0755);
       },
       O_RDWR, kRootsSecret, kRoot, "EACCES"},
      {"root's own file of one name in nobody's directory",
       [] {
         SetFileBytes("KAVRO.DAT", "root's records", 0600);
         GameDirectory(kNobody, 0755);
       },
       O_RDWR, "root's records", kRoot, "EACCES"},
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
       O_RDONLY, "EACCES", kNobody},
      {"nobody runs it: another user's link to root's readable file",
       [] { MakeSymlink("notice", "KAVRO.DAT", kSomeoneElse); }, O_RDONLY, "EACCES", kNobody},
      // A second name of the program's own file is refused where others
      // may write the directory, whoever runs it: whoever put it there
      // (a hard link to the sysop's ~/.ssh/authorized_keys) would have the
      // program write into it.
      {"nobody runs it: its own hard-linked file in its directory open to its group",
       [] {
         MakeHardLink("mine", "KAVRO.DAT");
         GameDirectory(kNobody, 0775);
       },
       O_RDWR, "EACCES", kNobody},
      {"root runs it: its own hard-linked file in nobody's directory open to its group",
       [] {
         MakeHardLink("private/secret", "KAVRO.DAT");
         GameDirectory(kNobody, 0775);
       },
       O_RDWR, "EACCES"},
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
  std::function<void()> change;  // one step of the other process
  const char* allowed;           // what an open may give besides a refusal; nullptr: nothing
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

TEST_F(OpenGameFileTest, ANameChangedBetweenLooksNeverGetsPast) {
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
    {
      const test_support::RepeatingChild changer(c.change);
      const int needAllowed = c.allowed != nullptr ? kMet : 0;
      for (int i = 0; i < kMostOpens && (i < kOpens || refused < kMet || allowed < needAllowed); ++i) {
        const std::string opened = Opened("KAVRO.DAT", O_RDWR);
        if (opened == "EACCES") {
          ++refused;
        } else if (c.allowed != nullptr && opened == c.allowed) {
          ++allowed;
        } else if (opened != "ENOENT" && opened != "ELOOP") {  // no name just then, or it kept changing
          ++wrong[opened];
        }
      }
    }
    EXPECT_EQ(wrong, (std::map<std::string, int>{})) << "opened what the name must not lead to";
    EXPECT_GT(refused, 0) << "the planted name was never met";
    if (c.allowed != nullptr) {
      EXPECT_GT(allowed, 0) << "the allowed name was never met";
    }
    EXPECT_EQ(FileBytes("private/secret"), kRootsSecret);
  }
}

}  // namespace
