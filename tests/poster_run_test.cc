// The real KAVRO program, run in scratch directories with its standard input
// and output redirected, as a BBS start-up script with logging would run it.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/data_file_test_support.h"
#include "poster/test_support.h"
#include "tests/fake_time.h"

namespace {

using poster_test::Entry;
using test_support::ChanceRecord;
using test_support::DirectoryBytes;
using test_support::FileBytes;
using test_support::Layout;
using test_support::ScratchDir;
using test_support::SetFileBytes;
using test_support::TextRecords;
using Files = std::map<std::string, std::string>;

struct Outcome {
  int exitStatus = -1;  // -1: did not exit by itself
  std::string output;
};

struct RunOptions {
  std::vector<std::string> arguments;
  std::vector<std::string> extraEnvironment;
  bool asNobody = false;
};

// Runs KAVRO in the current directory: standard input from /dev/null,
// standard output into a file beside it (outside the directory's listing).
Outcome RunKavro(const std::string& outputPath, const RunOptions& options = {}) {
  std::vector<std::string> args = {KAVRO_BINARY};
  args.insert(args.end(), options.arguments.begin(), options.arguments.end());
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "LD_PRELOAD=", 11) != 0 && std::strncmp(*e, "FAKETIME", 8) != 0) env.push_back(*e);
  }
  env.insert(env.end(), options.extraEnvironment.begin(), options.extraEnvironment.end());

  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || out < 0) ::_exit(120);
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    if (options.asNobody) {
      const passwd* nobody = ::getpwnam("nobody");
      const uid_t uid = nobody != nullptr ? nobody->pw_uid : 65534;
      const gid_t gid = nobody != nullptr ? nobody->pw_gid : 65534;
      if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(121);
      if (::access(".", W_OK | X_OK) != 0) ::_exit(122);
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  Outcome outcome;
  // A guard against a hang, not a measurement: the poster never waits.
  int status = 0;
  for (int tries = 0; tries < 1000; ++tries) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      if (WIFEXITED(status)) outcome.exitStatus = WEXITSTATUS(status);
      outcome.output = FileBytes(outputPath).value_or("");
      return outcome;
    }
    ::usleep(10'000);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  outcome.output = FileBytes(outputPath).value_or("") + "<killed: the program did not end>";
  return outcome;
}

// The lines of plain output, without line ends and trailing blanks.
std::vector<std::string> Lines(const std::string& output) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(start, end - start);
    line.erase(line.find_last_not_of(" \r") + 1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> ScreenLines(const std::string& number, bool hit) {
  std::vector<std::string> lines = {"KAVRO - Maitenance File", "-Put this File in Your START.BAT file!-",
                                    "After the Lord Directory has been called.",
                                    "The Random Number was: " + number};
  if (hit) {
    lines.insert(lines.end(), {"Random ANsi Coming Up!", "ATTENTION: UPGRADED VERSION OF KAVRO",
                               "Upgrade Created: Feburary 1, 1996", "Written by the KAVRO project",
                               "Initiating Upgraded Linkage System"});
  }
  return lines;
}

// The game directory lives one level down, so that the captured output
// stays out of its listing.
class PosterRunTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir("game", 0777), 0);
    ASSERT_EQ(::chmod("game", 0777), 0);
    ASSERT_EQ(::chdir("game"), 0);
    output_ = scratch_.path() + "/output";
  }
  ScratchDir scratch_;
  std::string output_;
};

TEST_F(PosterRunTest, FirstRunCreatesOnlyItsTwoDataFilesAndTheNewsFile) {
  const Outcome run = RunKavro(output_);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(Lines(run.output), ScreenLines(" 1", true));
  EXPECT_EQ(DirectoryBytes(), (Files{{"KAVRO.DAT", ""}, {"Kavro3.dat", ""}, {"lognow.txt", Entry("")}}));
}

TEST_F(PosterRunTest, CertainHitAppendsTheMessageAndLeavesTheDataFiles) {
  const Files before = {
      {"KAVRO.DAT", TextRecords(std::vector<std::string>(7, "`%Big news`2 today"), Layout::kLastEndsFile)},
      {"Kavro3.dat", ChanceRecord(1, Layout::kLastEndsFile)},
      {"lognow.txt", "`2Yesterday's news\r\n\x1A"},
  };
  for (const auto& [name, bytes] : before) SetFileBytes(name, bytes);
  // Arguments are ignored.
  RunOptions options;
  options.arguments = {"/?", "now"};
  const Outcome run = RunKavro(output_, options);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(Lines(run.output), ScreenLines(" 1", true));
  Files after = before;
  after["lognow.txt"] = "`2Yesterday's news\r\n" + Entry("`%Big news`2 today");
  EXPECT_EQ(DirectoryBytes(), after);
}

// The clock stopped at a known time of day reproduces a known draw.
TEST_F(PosterRunTest, StoppedClockGivesTheKnownDraws) {
  const auto library = FakeTimeLibrary();
  if (!library) GTEST_SKIP() << "libfaketime (Debian package faketime) is not installed";
  struct Case {
    const char* name;
    const char* fakeTime;
    float chance;
    std::string shown;
    int posted;  // 0 for none
  };
  const Case cases[] = {
      {"noon, chance 10", "2026-01-01 12:00:00", 10, " 6", 0},
      {"noon, chance 2", "2026-01-01 12:00:00", 2, " 2", 4},
      {"midnight, chance 3", "2026-01-02 00:00:00", 3, " 3", 3},
  };
  const std::vector<std::string> messages = {"News A", "News B", "News C", "News D",
                                             "News E", "News F", "News G"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : {"KAVRO.DAT", "Kavro3.dat", "lognow.txt"}) ::unlink(name);
    SetFileBytes("KAVRO.DAT", TextRecords(messages, Layout::kLastEndsFile));
    SetFileBytes("Kavro3.dat", ChanceRecord(c.chance, Layout::kLastEndsFile));
    std::string asanOptions = "ASAN_OPTIONS=verify_asan_link_order=0";
    if (const char* old = std::getenv("ASAN_OPTIONS")) asanOptions += std::string(":") + old;
    RunOptions options;
    options.extraEnvironment = {"LD_PRELOAD=" + *library, std::string("FAKETIME=") + c.fakeTime, "TZ=UTC0",
                                asanOptions};
    const Outcome run = RunKavro(output_, options);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(Lines(run.output), ScreenLines(c.shown, c.posted != 0));
    EXPECT_EQ(FileBytes("lognow.txt"), c.posted != 0 ? Entry(messages[c.posted - 1]) : "");
  }
}

TEST_F(PosterRunTest, NewsFileThatCannotBeOpenedIsReported) {
  struct Case {
    const char* name;
    bool asNobody;
  };
  for (const Case c : {Case{"a directory named lognow.txt", false}, Case{"a read-only news file", true}}) {
    SCOPED_TRACE(c.name);
    ::unlink("KAVRO.DAT");
    ::unlink("Kavro3.dat");
    ::unlink("lognow.txt");
    ::rmdir("lognow.txt");
    if (c.asNobody) {
      SetFileBytes("lognow.txt", "Old news\r\n", 0444);
    } else {
      ASSERT_EQ(::mkdir("lognow.txt", 0755), 0);
    }
    RunOptions options;
    options.asNobody = c.asNobody;
    const Outcome run = RunKavro(output_, options);
    if (run.exitStatus == 122) {
      std::printf("skipped %s: the unprivileged user cannot reach %s\n", c.name, scratch_.path().c_str());
      continue;
    }
    EXPECT_EQ(run.exitStatus, 0);
    // The report follows the three opening lines; nothing is drawn.
    const std::string opening = "\r\nPath/File access error in module KAVRO    at address ";
    const size_t at = run.output.find(opening);
    ASSERT_NE(at, std::string::npos) << run.output;
    std::vector<std::string> openingLines = ScreenLines("", false);
    openingLines.resize(3);
    EXPECT_EQ(Lines(run.output.substr(0, at)), openingLines);
    EXPECT_EQ(run.output.size(), at + opening.size() + 11) << run.output;
    EXPECT_TRUE(test_support::IsReportAddress(run.output.substr(at + opening.size(), 9))) << run.output;
    EXPECT_EQ(run.output.substr(run.output.size() - 2), "\r\n");
    if (c.asNobody) {
      EXPECT_EQ(FileBytes("lognow.txt"), "Old news\r\n");
    }
  }
}

}  // namespace
