// KAVRO run by root, where a link of root's leads the news file into a
// directory that the board user (nobody) may write: whatever nobody plants
// on the way (a link to root's file, a link to root's directory in the
// middle of the path) is refused with the report and root's file keeps
// every byte; what the sysop sets up is still followed: root's link to
// the board user's file, the board user's own links, a game directory
// reached through root's link, a news file on another file system.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "tests/fault/game_files.h"
#include "tests/support/child_process.h"
#include "tests/support/file_links.h"
#include "tests/support/program_run.h"
#include "tests/support/skip.h"
#include "tests/support/small_disk.h"
#include "tests/support/unprivileged.h"

namespace {

using test_support::FileBytes;
using test_support::GiveTo;
using test_support::kNobody;
using test_support::MakeSymlink;
using test_support::RedirectedRun;
using test_support::RunRedirected;

const std::string kRootsFile = "root:x:0:0:root:/root:/bin/bash\n";
const std::string kAccessReport = "\nPath/File access error in module KAVRO    at address ";

bool Refused(const RedirectedRun& run) { return run.output.find(kAccessReport) != std::string::npos; }
bool Reported(const RedirectedRun& run) { return run.output.find(" in module ") != std::string::npos; }

// Beside the game directory: root's directory secret/ with root's file
// target, which no one else may read or write, and the board user's
// directory shared/.
struct Board {
  explicit Board(const Game& g) : game(g) {
    Make(Secret(), 0700);
    test_support::SetFileBytes(Secret("target"), kRootsFile, 0600);
    Make(Shared(), 0755);
    GiveTo(Shared(), kNobody);
  }
  std::string Secret(const std::string& name = "") const { return Under("secret", name); }
  std::string Shared(const std::string& name = "") const { return Under("shared", name); }
  // A file of nobody's holding `bytes`.
  void NobodysFile(const std::string& path, const std::string& bytes) const {
    test_support::SetFileBytes(path, bytes, 0644);
    GiveTo(path, kNobody);
  }
  static void Make(const std::string& path, mode_t mode) {
    if (::mkdir(path.c_str(), mode) != 0) throw std::runtime_error("cannot make " + path);
    ::chmod(path.c_str(), mode);
  }
  std::string Under(const std::string& directory, const std::string& name) const {
    return game.Outside(name.empty() ? directory : directory + "/" + name);
  }
  const Game& game;
};

// Each case plays a run as root beside the board's user.
class LinksOnTheWayTest : public testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0)
      SKIP_CASE("run as root: the board user's links are the user nobody's, which only root can make");
  }
};

TEST_F(LinksOnTheWayTest, WhatTheBoardUserPlantsBehindRootsLinkIsRefused) {
  struct Case {
    const char* what;
    std::function<void(const Board&)> plant;
  };
  const Case cases[] = {
      {"nobody's link behind root's link, to root's file",
       [](const Board& b) {
         MakeSymlink(b.Secret("target"), b.Shared("lognow.txt"), kNobody);
         MakeSymlink(b.Shared("lognow.txt"), b.game.Of("lognow.txt"));
       }},
      {"nobody's link to root's directory in the middle of root's link's path",
       [](const Board& b) {
         MakeSymlink(b.Secret(), b.Shared("dir"), kNobody);
         MakeSymlink(b.Shared("dir/target"), b.game.Of("lognow.txt"));
       }},
      {"the same, by a relative path",
       [](const Board& b) {
         MakeSymlink("../secret", b.Shared("dir"), kNobody);
         MakeSymlink("../outside/shared/dir/target", b.game.Of("lognow.txt"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaultPlace place;
    if (const std::string why = place.SetUp({}, User::kRoot); !why.empty()) SKIP_CASE(why);
    const Game& g = place.game();
    PosterDataFiles(g);
    const Board board(g);
    c.plant(board);
    const DirectorySnapshot shared = test_support::DirectoryBytes(board.Shared());
    const RedirectedRun run = RunRedirected(place.Command(Program::kPoster), g.path, "");
    ASSERT_TRUE(run.finished) << run.output;
    EXPECT_TRUE(Refused(run)) << run.output;
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errors.find("KAVRO: lognow.txt: Permission denied (a link of another user's on the way, "
                              "to what is not theirs) - Path/File access error"),
              0u)
        << run.errors;
    EXPECT_EQ(FileBytes(board.Secret("target")), kRootsFile);
    EXPECT_EQ(test_support::DirectoryBytes(board.Secret()), (DirectorySnapshot{{"target", kRootsFile}}));
    EXPECT_EQ(test_support::DirectoryBytes(board.Shared()), shared);
  }
}

TEST_F(LinksOnTheWayTest, WhatTheSysopSetsUpIsFollowed) {
  const std::string posted = kOldNews.substr(0, kOldNews.size() - 1) + Entry(kSameMessage);
  struct Case {
    const char* what;
    User user;
    // Makes the links; returns the news file that the entry must reach.
    std::function<std::string(const Board&)> make;
    // The directory to run the poster in, when not the game's.
    std::function<std::string(const Board&)> runIn = nullptr;
  };
  const Case cases[] = {
      {"root's link to the board user's file in its directory", User::kRoot,
       [](const Board& b) {
         b.NobodysFile(b.Shared("lognow.txt"), kOldNews);
         MakeSymlink(b.Shared("lognow.txt"), b.game.Of("lognow.txt"));
         return b.Shared("lognow.txt");
       }},
      {"root's link through the board user's links to its own directory", User::kRoot,
       [](const Board& b) {
         Board::Make(b.Shared("news"), 0755);
         GiveTo(b.Shared("news"), kNobody);
         b.NobodysFile(b.Shared("news/lognow.txt"), kOldNews);
         MakeSymlink("news", b.Shared("today"), kNobody);
         MakeSymlink("today/lognow.txt", b.Shared("lognow.txt"), kNobody);
         MakeSymlink(b.Shared("lognow.txt"), b.game.Of("lognow.txt"));
         return b.Shared("news/lognow.txt");
       }},
      {"the board user runs it through its own links", User::kNobody,
       [](const Board& b) {
         Board::Make(b.Shared("news"), 0755);
         GiveTo(b.Shared("news"), kNobody);
         b.NobodysFile(b.Shared("news/lognow.txt"), kOldNews);
         MakeSymlink("news", b.Shared("today"), kNobody);
         MakeSymlink(b.Shared("today/lognow.txt"), b.game.Of("lognow.txt"), kNobody);
         return b.Shared("news/lognow.txt");
       }},
      {"the game directory reached through root's link", User::kRoot,
       [](const Board& b) {
         b.game.Write("lognow.txt", kOldNews);
         MakeSymlink(b.game.path, b.game.Outside("door"));
         return b.game.Of("lognow.txt");
       },
       [](const Board& b) { return b.game.Outside("door"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaultPlace place;
    if (const std::string why = place.SetUp({}, c.user); !why.empty()) SKIP_CASE(why);
    const Game& g = place.game();
    PosterDataFiles(g);
    const Board board(g);
    const std::string news = c.make(board);
    const std::string directory = c.runIn ? c.runIn(board) : g.path;
    const RedirectedRun run = RunRedirected(place.Command(Program::kPoster), directory, "");
    ASSERT_TRUE(run.finished) << run.output;
    EXPECT_FALSE(Reported(run)) << run.output;
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(FileBytes(news), posted);
    EXPECT_EQ(FileBytes(board.Secret("target")), kRootsFile);
  }
}

// A news file kept on another file system (a tmpfs here, as a USB stick
// or a share would be), reached through root's link.
TEST_F(LinksOnTheWayTest, ANewsFileOnAnotherFileSystemIsFollowed) {
  FaultPlace place;
  if (const std::string why = place.SetUp({}, User::kRoot); !why.empty()) SKIP_CASE(why);
  std::string why;
  if (!test_support::EnterPrivateMountNamespace(&why)) SKIP_CASE(why);
  const Game& g = place.game();
  PosterDataFiles(g);
  const test_support::SmallDisk stick(g.Outside("stick"), "size=64k,mode=0755");
  GiveTo(stick.path(), kNobody);
  g.WriteOutside("stick/lognow.txt", kOldNews);
  GiveTo(g.Outside("stick/lognow.txt"), kNobody);
  MakeSymlink(g.Outside("stick/lognow.txt"), g.Of("lognow.txt"));
  const RedirectedRun run = RunRedirected(place.Command(Program::kPoster), g.path, "");
  ASSERT_TRUE(run.finished) << run.output;
  EXPECT_FALSE(Reported(run)) << run.output;
  EXPECT_EQ(FileBytes(g.Outside("stick/lognow.txt")),
            kOldNews.substr(0, kOldNews.size() - 1) + Entry(kSameMessage));
}

// While KAVRO runs again and again as root through root's link to
// shared/dir/lognow.txt, the board user swaps shared/dir, its own
// directory (or its own link to it), with its link to root's directory,
// as fast as it can: every run posts into the board user's file or ends
// with the report, and root's file never gets a byte.
TEST_F(LinksOnTheWayTest, ADirectorySwappedOnTheWayWhileThePosterRunsNeverGetsPast) {
  for (const bool dirIsALink : {false, true}) {
    SCOPED_TRACE(dirIsALink ? "nobody's link to its directory" : "nobody's directory");
    FaultPlace place;
    if (const std::string why = place.SetUp({}, User::kRoot); !why.empty()) SKIP_CASE(why);
    const Game& g = place.game();
    PosterDataFiles(g);
    const Board board(g);
    test_support::SetFileBytes(board.Secret("lognow.txt"), kRootsFile, 0600);
    Board::Make(board.Shared("real"), 0755);
    GiveTo(board.Shared("real"), kNobody);
    board.NobodysFile(board.Shared("real/lognow.txt"), "");
    if (dirIsALink) {
      MakeSymlink("real", board.Shared("dir"), kNobody);
    } else {
      ASSERT_EQ(::rename(board.Shared("real").c_str(), board.Shared("dir").c_str()), 0);
    }
    const std::string nobodysNews =
        dirIsALink ? board.Shared("real/lognow.txt") : board.Shared("dir/lognow.txt");
    MakeSymlink(board.Secret(), board.Shared("planted"), kNobody);
    MakeSymlink(board.Shared("dir/lognow.txt"), g.Of("lognow.txt"));
    // At least kRuns runs, and more until each way has been met kMet
    // times, up to kMostRuns.
    constexpr int kRuns = 100;
    constexpr int kMet = 10;
    constexpr int kMostRuns = 1000;
    int posted = 0, refused = 0;
    {
      const std::string dir = board.Shared("dir"), planted = board.Shared("planted");
      const test_support::RepeatingChild swapper(
          [&] { ::renameat2(AT_FDCWD, planted.c_str(), AT_FDCWD, dir.c_str(), RENAME_EXCHANGE); });
      for (int i = 0; i < kMostRuns && (i < kRuns || posted < kMet || refused < kMet); ++i) {
        const RedirectedRun run = RunRedirected(place.Command(Program::kPoster), g.path, "");
        ASSERT_TRUE(run.finished) << run.output;
        if (!Reported(run)) {
          ++posted;
        } else {
          // Refused, or the name was missing in the moment of a swap.
          EXPECT_TRUE(Refused(run)) << run.output;
          ++refused;
        }
      }
    }
    EXPECT_EQ(FileBytes(board.Secret("lognow.txt")), kRootsFile);
    EXPECT_EQ(FileBytes(board.Secret("target")), kRootsFile);
    // The swaps leave the board user's directory under either name.
    struct stat status;
    const bool swapped =
        !dirIsALink && ::lstat(board.Shared("dir").c_str(), &status) == 0 && S_ISLNK(status.st_mode);
    const auto news = FileBytes(swapped ? board.Shared("planted/lognow.txt") : nobodysNews);
    std::string entries;
    for (int i = 0; i < posted; ++i) entries += Entry(kSameMessage);
    EXPECT_EQ(news, entries);
    EXPECT_GT(posted, 0) << "the board user's directory was never met";
    EXPECT_GT(refused, 0) << "the planted link was never met";
  }
}

// The sysop keeps the news file elsewhere through a link of root's in the
// board user's game directory, a file of root's that no one else may
// write; the board user swaps the link's name for another of the game's
// (rm Kavro3.dat; mv lognow.txt Kavro3.dat). Root's KAVROCFG, storing a
// chance of 10, must not write the number into root's news file, nor
// KAVRO post into it through the link where it stands: a link in a
// directory of the board user's leads only to what the board user owns.
TEST_F(LinksOnTheWayTest, RootsLinkRenamedByTheBoardUserSteersNothing) {
  for (const bool renamed : {true, false}) {
    SCOPED_TRACE(renamed ? "renamed to Kavro3.dat" : "where the sysop put it");
    FaultPlace place;
    if (const std::string why = place.SetUp({}, User::kRoot); !why.empty()) SKIP_CASE(why);
    const Game& g = place.game();
    ConfigFiles(g);
    for (const char* name : {"KAVRO.DAT", "Kavro2.Dat", "Kavro3.dat", "Kavro4.dat"})
      GiveTo(g.Of(name), kNobody);
    const Board board(g);
    test_support::SetFileBytes(board.Secret("news"), kOldNews, 0600);
    MakeSymlink(board.Secret("news"), g.Of("lognow.txt"));
    GiveTo(g.path, kNobody);
    if (renamed) {
      ::unlink(g.Of("Kavro3.dat").c_str());
      ASSERT_EQ(::rename(g.Of("lognow.txt").c_str(), g.Of("Kavro3.dat").c_str()), 0);
    }
    const Program program = renamed ? Program::kConfig : Program::kPoster;
    const RedirectedRun run = RunRedirected(place.Command(program), g.path, "q\n10\nx\n");
    ASSERT_TRUE(run.finished) << run.output;
    EXPECT_EQ(run.exitCode, 1);
    const std::string name = renamed ? "KAVROCFG: Kavro3.dat" : "KAVRO: lognow.txt";
    EXPECT_TRUE(run.errors.starts_with(name +
                                       ": Permission denied (a link in another user's directory, to what "
                                       "is not theirs) - Path/File access error"))
        << run.errors;
    EXPECT_EQ(FileBytes(board.Secret("news")), kOldNews);
  }
}

// Between the look that judges lognow.txt and its open, the board user
// swaps it (RENAME_EXCHANGE) with a second name of a device node of
// root's, over and over, while KAVRO runs again and again as root: every
// run posts into the board user's file or is refused, and the device is
// never opened at all, not even to be refused (inotify sees every open).
TEST_F(LinksOnTheWayTest, ANameSwappedWithADeviceBetweenLookAndOpenOpensNoDevice) {
  FaultPlace place;
  if (const std::string why = place.SetUp({}, User::kRoot); !why.empty()) SKIP_CASE(why);
  const Game& g = place.game();
  PosterDataFiles(g);
  for (const char* name : {"KAVRO.DAT", "Kavro3.dat"}) GiveTo(g.Of(name), kNobody);
  g.Write("lognow.txt", "");
  GiveTo(g.Of("lognow.txt"), kNobody);
  ASSERT_EQ(::mknod(g.Outside("null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
  test_support::MakeHardLink(g.Outside("null"), g.Of("planted"));
  GiveTo(g.path, kNobody);
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(::inotify_add_watch(watch, g.Outside("null").c_str(), IN_OPEN), 0);
  // At least kRuns runs, and more until each way has been met kMet times,
  // up to kMostRuns.
  constexpr int kRuns = 1000;
  constexpr int kMet = 20;
  constexpr int kMostRuns = 3000;
  int posted = 0, refused = 0;
  {
    const std::string news = g.Of("lognow.txt"), planted = g.Of("planted");
    const test_support::RepeatingChild swapper([&] {
      if (!test_support::DropToUnprivilegedUser()) ::_exit(1);
      ::renameat2(AT_FDCWD, planted.c_str(), AT_FDCWD, news.c_str(), RENAME_EXCHANGE);
    });
    for (int i = 0; i < kMostRuns && (i < kRuns || posted < kMet || refused < kMet); ++i) {
      const RedirectedRun run = RunRedirected(place.Command(Program::kPoster), g.path, "");
      ASSERT_TRUE(run.finished) << run.output;
      if (!Reported(run)) {
        ++posted;
      } else {
        // Refused, or the name was missing in the moment of a swap.
        EXPECT_TRUE(Refused(run)) << run.output;
        ++refused;
      }
    }
  }
  char events[4096];
  const ssize_t opened = ::read(watch, events, sizeof events);
  ::close(watch);
  EXPECT_LE(opened, 0) << "the device was opened";
  struct stat status;
  const bool swapped = ::lstat(g.Of("planted").c_str(), &status) == 0 && S_ISREG(status.st_mode);
  std::string entries;
  for (int i = 0; i < posted; ++i) entries += Entry(kSameMessage);
  EXPECT_EQ(FileBytes(g.Of(swapped ? "planted" : "lognow.txt")), entries);
  EXPECT_GT(posted, 0) << "the board user's file was never met";
  EXPECT_GT(refused, 0) << "the device was never met";
}

}  // namespace
