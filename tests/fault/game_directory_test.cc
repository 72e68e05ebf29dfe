// The game directory named on the command line, as root runs the programs
// for a board whose user (nobody) owns the way to it: a link that the board
// user puts on the way, in place of the directory or of a directory above
// it, is refused before anything is created or written, while the links
// the sysop sets up are followed. And the reasons the programs give where
// /proc is missing, or the directory too deep for a path.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/fault/game_files.h"
#include "tests/support/file_links.h"
#include "tests/support/program_run.h"
#include "tests/support/skip.h"
#include "tests/support/unprivileged.h"

namespace {

using test_support::DirectoryBytes;
using test_support::FileBytes;
using test_support::GiveTo;
using test_support::kNobody;
using test_support::MakeSymlink;
using test_support::RedirectedRun;
using test_support::RunRedirected;

const std::string kRootsNews = "root's own news\r\n";

void MakeDirectory(const std::string& path, mode_t mode, uid_t owner) {
  if (::mkdir(path.c_str(), mode) != 0) throw std::runtime_error("cannot make " + path);
  ::chmod(path.c_str(), mode);
  GiveTo(path, owner);
}

// Beside the game directory: root's directory secret/, which no one else
// may enter, holding root's lognow.txt, and home/, the board user's, where
// its game directory home/lord is.
struct Board {
  explicit Board(const Game& g) : game(g) {
    MakeDirectory(Outside("secret"), 0700, 0);
    test_support::SetFileBytes(Outside("secret/lognow.txt"), kRootsNews, 0600);
    MakeDirectory(Outside("home"), 0755, kNobody);
    MakeDirectory(Outside("home/lord"), 0755, kNobody);
  }
  std::string Outside(const std::string& name) const { return game.Outside(name); }
  const Game& game;
};

// Each case plays a run as root beside the board's user.
class GameDirectoryTest : public testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0)
      SKIP_CASE(
          "run as root: the board user's directories and links are the user nobody's, which only root can "
          "make");
  }
};

// KAVRO (posting) and KAVROCFG (storing a chance of 10) with the game
// directory named: where the board user's link is on the way, the usage
// error names the directory and the rule, status 2, and nothing is
// created or written, behind the link or anywhere else.
TEST_F(GameDirectoryTest, ALinkTheBoardUserPutsOnTheWayIsRefused) {
  struct Case {
    const char* what;
    std::function<void(const Board&)> plant;
    std::string directory;  // as named, from the directory beside the game's
    std::string rule;
  };
  const Case cases[] = {
      {"the game directory replaced by the board user's link",
       [](const Board& b) {
         ::rmdir(b.Outside("home/lord").c_str());
         MakeSymlink(b.Outside("secret"), b.Outside("home/lord"), kNobody);
       },
       "home/lord", "a link of another user's to a directory not theirs"},
      {"the same by a full path",
       [](const Board& b) {
         ::rmdir(b.Outside("home/lord").c_str());
         MakeSymlink("../secret", b.Outside("home/lord"), kNobody);
       },
       "<full>/home/lord", "a link of another user's to a directory not theirs"},
      {"a directory above it replaced by the board user's link",
       [](const Board& b) {
         MakeDirectory(b.Outside("secret/lord"), 0700, 0);
         MakeSymlink(b.Outside("secret"), b.Outside("home/p"), kNobody);
       },
       "home/p/lord", "a link of another user's on the way, to what is not theirs"},
      {"root's own link in the board user's directory, to root's",
       [](const Board& b) { MakeSymlink(b.Outside("secret"), b.Outside("home/door"), 0); }, "home/door",
       "a link in another user's directory, to what is not theirs"},
  };
  for (const Case& c : cases) {
    for (const Program program : {Program::kPoster, Program::kConfig}) {
      SCOPED_TRACE(std::string(c.what) + ", " + ModuleName(program));
      FaultPlace place;
      if (const std::string why = place.SetUp({}, User::kRoot); !why.empty()) SKIP_CASE(why);
      const Board board(place.game());
      c.plant(board);
      const std::string directory =
          c.directory.starts_with("<full>") ? board.Outside(c.directory.substr(7)) : c.directory;
      const auto before = DirectoryBytes(place.game().outside);
      std::vector<std::string> argv = place.Command(program);
      if (program == Program::kPoster) argv.push_back("--post");
      argv.push_back(directory);
      const RedirectedRun run = RunRedirected(argv, place.game().outside, "q\n10\nx\n");
      ASSERT_TRUE(run.finished) << run.output;
      EXPECT_EQ(run.exitCode, 2);
      std::string name = ModuleName(program);
      name.erase(name.find_last_not_of(' ') + 1);
      EXPECT_EQ(run.errors, name + ": " + directory + ": Permission denied (" + c.rule + ")\n");
      EXPECT_EQ(run.output, "");
      EXPECT_EQ(DirectoryBytes(place.game().outside), before);
      EXPECT_EQ(FileBytes(board.Outside("secret/lognow.txt")), kRootsNews);
      EXPECT_EQ(DirectoryBytes(place.game().path), DirectorySnapshot{});
    }
  }
}

// What the sysop sets up is followed: the board user's own directory, a
// link of root's to it from root's directory, one of the board user's to
// its own directory, root's link to it in the board user's home.
TEST_F(GameDirectoryTest, TheWaysTheSysopSetsUpAreFollowed) {
  struct Case {
    const char* what;
    std::function<void(const Board&)> make;
    std::string directory;  // as named, from the directory beside the game's
  };
  const Case cases[] = {
      {"the board user's directory", [](const Board&) {}, "home/lord"},
      {"root's link to it, in root's directory",
       [](const Board& b) { MakeSymlink("home/lord", b.Outside("door"), 0); }, "door"},
      {"the board user's link to it",
       [](const Board& b) { MakeSymlink("lord", b.Outside("home/today"), kNobody); }, "home/today"},
      {"root's link to it in the board user's home",
       [](const Board& b) { MakeSymlink("lord", b.Outside("home/door"), 0); }, "home/door"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaultPlace place;
    if (const std::string why = place.SetUp({}, User::kRoot); !why.empty()) SKIP_CASE(why);
    const Board board(place.game());
    c.make(board);
    std::vector<std::string> argv = place.Command(Program::kPoster);
    argv.insert(argv.end(), {"--post", c.directory});
    const RedirectedRun run = RunRedirected(argv, place.game().outside, "");
    ASSERT_TRUE(run.finished) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.output.find(" to lognow.txt in " + board.Outside("home/lord") + "\n"), std::string::npos)
        << run.output;
    EXPECT_TRUE(DirectoryBytes(board.Outside("home/lord")).contains("lognow.txt"));
    EXPECT_EQ(FileBytes(board.Outside("secret/lognow.txt")), kRootsNews);
  }
}

// The command line that runs argv without /proc: in a mount namespace of
// its own, where /proc is unmounted. A sanitized build's runtime cannot do
// without /proc at all (it reads its own memory map there), so there only
// the program's descriptors are taken out of it (an empty directory
// mounted over /proc/PID/fd, the process's pid being the shell's that
// execs it), which is all of /proc the file layer reads.
std::vector<std::string> WithoutProc(const std::vector<std::string>& argv, const std::string& empty) {
#ifdef __SANITIZE_ADDRESS__
  const std::string hide = "mount --bind '" + empty + "' /proc/$$/fd && test ! -e /proc/self/fd/0";
#else
  (void)empty;
  const std::string hide = "umount -l /proc && test ! -e /proc/self";
#endif
  std::vector<std::string> command = {"unshare", "-m", "sh", "-c", hide + " && exec \"$@\"", "sh"};
  command.insert(command.end(), argv.begin(), argv.end());
  return command;
}

// Without /proc, root's link to the board user's file in the board user's
// game directory still works; a link of root's to root's file there is
// refused for what it is, and a file of root's there for what cannot be
// checked: its other names, which only /proc could show.
TEST_F(GameDirectoryTest, WithoutProcTheReasonsAreTrue) {
  const std::string rootsFile = "root's file\r\n";
  struct Case {
    const char* what;
    std::function<void(const Game&)> make;
    std::string cause;  // "" where the run posts
  };
  const Case cases[] = {
      {"root's link to the board user's file",
       [](const Game& g) {
         g.WriteOutside("news", kOldNews);
         GiveTo(g.Outside("news"), kNobody);
         MakeSymlink(g.Outside("news"), g.Of("lognow.txt"), 0);
       },
       ""},
      {"root's link to root's file",
       [&](const Game& g) {
         g.WriteOutside("news", rootsFile, 0600);
         MakeSymlink(g.Outside("news"), g.Of("lognow.txt"), 0);
       },
       "lognow.txt: Permission denied (a link in another user's directory, to what is not theirs)"},
      {"root's own file", [&](const Game& g) { g.Write("lognow.txt", rootsFile, 0600); },
       "lognow.txt: Permission denied (a file or link in a directory that others may write, whose names "
       "cannot be counted without /proc)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaultPlace place;
    if (const std::string why = place.SetUp({}, User::kRoot); !why.empty()) SKIP_CASE(why);
    const std::string empty = place.scratch().PathOf("empty");
    ::mkdir(empty.c_str(), 0755);
    const RedirectedRun trial = RunRedirected(WithoutProc({"true"}, empty), "", "");
    if (trial.exitCode != 0) SKIP_CASE("cannot run a program without /proc here: " + trial.errors);
    const Game& g = place.game();
    // The board user's game directory and data files, as its KAVROCFG made
    // them.
    PosterDataFiles(g);
    for (const char* name : {"KAVRO.DAT", "Kavro3.dat"}) GiveTo(g.Of(name), kNobody);
    c.make(g);
    GiveTo(g.path, kNobody);
    const auto outside = DirectoryBytes(g.outside);
    const RedirectedRun run = RunRedirected(WithoutProc(place.Command(Program::kPoster), empty), g.path, "");
    ASSERT_TRUE(run.finished) << run.output;
    if (c.cause.empty()) {
      EXPECT_EQ(run.exitCode, 0) << run.errors;
      EXPECT_EQ(FileBytes(g.Outside("news")), kOldNews.substr(0, kOldNews.size() - 1) + Entry(kSameMessage));
    } else {
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_TRUE(run.errors.starts_with("KAVRO: " + c.cause + " - Path/File access error")) << run.errors;
      EXPECT_EQ(DirectoryBytes(g.outside), outside);
    }
  }
}

// Removes the directory `name` in `parent` and all it holds, by
// descriptors, whatever its depth.
void RemoveTree(int parent, const char* name) {
  const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    ::unlinkat(parent, name, 0);
    return;
  }
  if (DIR* dir = ::fdopendir(::dup(fd))) {
    std::vector<std::string> entries;
    while (const dirent* entry = ::readdir(dir)) {
      if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
        entries.push_back(entry->d_name);
    }
    ::closedir(dir);
    for (const std::string& entry : entries) RemoveTree(fd, entry.c_str());
  }
  ::close(fd);
  ::unlinkat(parent, name, AT_REMOVEDIR);
}

// A game directory deeper than a path can name (PATH_MAX): the last line
// names it all the same, never as an empty string, and where a file's
// other names would need its path, the refusal says that it is too deep.
TEST_F(GameDirectoryTest, ADirectoryTooDeepForAPathIsStillNamed) {
  FaultPlace place;
  if (const std::string why = place.SetUp({}, User::kRoot); !why.empty()) SKIP_CASE(why);
  const std::string level(250, 'd');
  constexpr int kLevels = 20;
  std::string deep = place.game().path;
  int at = ::open(deep.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  std::string cd = "cd -P \"$0\"";
  for (int i = 0; i < kLevels; ++i) {
    ASSERT_EQ(::mkdirat(at, level.c_str(), 0755), 0);
    const int next = ::openat(at, level.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ::close(at);
    at = next;
    deep += "/" + level;
    cd += " && cd -P " + level;
  }
  // Taken away level by level: a path this long can name none of it.
  struct RemovedAtTheEnd {
    ~RemovedAtTheEnd() { RemoveTree(AT_FDCWD, top.c_str()); }
    std::string top;
  } removed{place.game().path + "/" + level};
  std::vector<std::string> argv = {"sh", "-c", cd + " && exec \"$@\"", place.game().path};
  for (const std::string& arg : place.Command(Program::kPoster)) argv.push_back(arg);
  argv.push_back("--post");
  // Root's directory: the first run makes the data files and the news
  // file there, root's, and names it.
  const RedirectedRun first = RunRedirected(argv, "", "");
  ASSERT_TRUE(first.finished) << first.errors;
  EXPECT_EQ(first.exitCode, 0) << first.errors;
  EXPECT_NE(first.output.find(" to lognow.txt in " + deep + "\n"), std::string::npos) << first.output;
  // Given to the board user, whose directory it is: the files of root's in
  // it now have other names to count.
  ASSERT_EQ(::fchownat(at, "", kNobody, kNobody, AT_EMPTY_PATH), 0);
  ::close(at);
  const RedirectedRun second = RunRedirected(argv, "", "");
  ASSERT_TRUE(second.finished) << second.errors;
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_TRUE(
      second.errors.starts_with("KAVRO: KAVRO.DAT: Permission denied (a file or link in a directory "
                                "that others may write, whose names cannot be counted at this depth)"))
      << second.errors;
}

}  // namespace
