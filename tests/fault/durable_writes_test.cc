// What is stored survives a power cut, and no signal ends a write
// unreported. The real programs run under strace, which records their calls
// on files (in order, each with the file its descriptor stands for) and
// makes a sync fail where a case asks: a stored record is synced before
// KAVROCFG goes on, a posted entry before KAVRO gives its lock back, and a
// file created where one was missing has its directory synced before it is
// used; a sync that fails is a failed write of that file, reported as one,
// and leaves the files as a failed write does. A posting run beyond the
// file size limit says "Disk full" and ends by itself. A planted second name
// is refused before anything opens it.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/fault/game_files.h"
#include "tests/fault/reports.h"
#include "tests/support/file_links.h"
#include "tests/support/program_run.h"
#include "tests/support/skip.h"
#include "tests/support/unprivileged.h"

namespace {

using test_support::RedirectedRun;
using test_support::RunRedirected;

// One call as strace shows it: its name, the file that its first argument
// (a descriptor) stands for, and the whole line.
struct Call {
  std::string name;
  std::string file;
  std::string line;
  bool Is(const std::string& call, const std::string& on) const { return name == call && file == on; }
};

// One strace line as a call on a file: "PID NAME(FD<FILE>, ..." where FD is
// a number or AT_FDCWD. False for any other line (a call on no descriptor,
// a signal, an exit). Parsed by hand: std::regex does not build warning-free
// under the sanitizers.
bool ParseCall(const std::string& line, Call& call) {
  const auto isWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  size_t i = 0;
  while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
  if (i == 0 || i == line.size() || line[i] != ' ') return false;
  while (i < line.size() && line[i] == ' ') ++i;
  const size_t nameStart = i;
  while (i < line.size() && isWord(line[i])) ++i;
  if (i == nameStart || i == line.size() || line[i] != '(') return false;
  const std::string name = line.substr(nameStart, i - nameStart);
  ++i;
  if (line.compare(i, 8, "AT_FDCWD") == 0) {
    i += 8;
  } else {
    const size_t fdStart = i;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
    if (i == fdStart) return false;
  }
  if (i == line.size() || line[i] != '<') return false;
  const size_t end = line.find('>', i + 1);
  if (end == std::string::npos) return false;
  call = {name, line.substr(i + 1, end - i - 1), line};
  return true;
}

// The calls on files that a program made, from strace's log.
std::vector<Call> ReadCalls(const std::string& log) {
  std::vector<Call> calls;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    Call call;
    if (ParseCall(line, call)) calls.push_back(call);
  }
  return calls;
}

// Whether strace can trace here (a container may forbid ptrace).
bool CanTrace(std::string& why) {
  const RedirectedRun run = RunRedirected({"strace", "-qq", "-o", "/dev/null", "true"}, "", "");
  if (run.finished && run.exitCode == 0) return true;
  why = "strace cannot trace a program here: " + run.errors;
  return false;
}

// A run of `program` in the game directory under strace, its calls logged;
// `inject` makes calls fail ("fdatasync:error=EIO"), where given.
struct TracedRun {
  RedirectedRun run;
  std::vector<Call> calls;
};
TracedRun Traced(const FaultPlace& place, Program program, const std::string& input,
                 const std::string& inject = "") {
  const std::string log = place.scratch().PathOf("calls.log");
  std::vector<std::string> argv = {
      "strace", "-f", "-qq", "-y", "-o", log, "-e", "trace=openat,pwrite64,write,fdatasync,fsync,fcntl"};
  if (!inject.empty()) argv.insert(argv.end(), {"-e", "inject=" + inject});
  for (const std::string& arg : place.Command(program)) argv.push_back(arg);
  TracedRun traced;
  traced.run = RunRedirected(argv, place.game().path, input);
  traced.calls = ReadCalls(log);
  return traced;
}

bool IsWrite(const Call& call) { return call.name == "write" || call.name == "pwrite64"; }

class DurableWritesTest : public testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = place_.SetUp({}, User::kRoot); !why.empty()) SKIP_CASE(why);
    std::string why;
    if (!CanTrace(why)) SKIP_CASE(why);
  }
  const Game& game() const { return place_.game(); }
  FaultPlace place_;
};

// Every record KAVROCFG writes is synced by the very next call on files:
// nothing, not a screen, comes between.
TEST_F(DurableWritesTest, AStoredRecordIsSyncedBeforeKavrocfgGoesOn) {
  ConfigFiles(game());
  const TracedRun traced = Traced(place_, Program::kConfig, "A\nHello\nQ\n5\nZ\nSysop\nX\n");
  ASSERT_TRUE(traced.run.finished) << traced.run.output;
  int records = 0;
  for (size_t i = 0; i < traced.calls.size(); ++i) {
    const Call& call = traced.calls[i];
    if (call.name != "pwrite64" || call.file.rfind(game().path + "/", 0) != 0) continue;
    ++records;
    ASSERT_LT(i + 1, traced.calls.size()) << call.line;
    EXPECT_TRUE(traced.calls[i + 1].Is("fdatasync", call.file)) << call.line << "\nthen\n"
                                                                << traced.calls[i + 1].line;
  }
  EXPECT_EQ(records, 3) << "messages A, the chance and the name";
}

// KAVRO takes the lock, writes the entry, syncs it, and only then gives the
// lock back: over the end-of-file mark and at the end of the file alike.
TEST_F(DurableWritesTest, APostedEntryIsSyncedBeforeTheLockGoesBack) {
  for (const bool overTheMark : {true, false}) {
    SCOPED_TRACE(overTheMark ? "over the mark" : "at the end");
    PosterFiles(game());
    if (!overTheMark) game().Write("lognow.txt", "old news\r\n");
    const TracedRun traced = Traced(place_, Program::kPoster, "");
    ASSERT_TRUE(traced.run.finished) << traced.run.output;
    const std::string news = game().Of("lognow.txt");
    std::vector<std::string> steps;
    for (const Call& call : traced.calls) {
      if (call.file != news) continue;
      if (call.name == "fcntl" && call.line.find("F_WRLCK") != std::string::npos) steps.push_back("lock");
      if (call.name == "fcntl" && call.line.find("F_UNLCK") != std::string::npos) steps.push_back("unlock");
      if (IsWrite(call)) steps.push_back(overTheMark ? call.name : "write");
      if (call.name == "fdatasync") steps.push_back("sync");
    }
    const std::string write = overTheMark ? "pwrite64" : "write";
    EXPECT_EQ(steps, (std::vector<std::string>{"lock", write, "sync", "unlock"}));
  }
}

// A data file or the news file that a program created has its directory
// synced before anything else is done with it or with another file.
TEST_F(DurableWritesTest, ACreatedFileHasItsDirectorySyncedBeforeItIsUsed) {
  for (const Program program : {Program::kConfig, Program::kPoster}) {
    SCOPED_TRACE(ModuleName(program));
    if (program == Program::kPoster) {
      PosterDataFiles(game());
      ::unlink(game().Of("lognow.txt").c_str());
    }
    const TracedRun traced = Traced(place_, program, "h\n");
    ASSERT_TRUE(traced.run.finished) << traced.run.output;
    int created = 0;
    for (size_t i = 0; i < traced.calls.size(); ++i) {
      const Call& call = traced.calls[i];
      if (call.name != "openat" || call.line.find("O_CREAT") == std::string::npos ||
          call.line.find(") = -1") != std::string::npos) {
        continue;
      }
      ++created;
      // Between the creation and the sync only the look at the directory
      // that is synced.
      size_t next = i + 1;
      while (next < traced.calls.size() && traced.calls[next].name != "fsync" &&
             (traced.calls[next].name == "fcntl" ||
              traced.calls[next].line.find(", \".\", ") != std::string::npos)) {
        ++next;
      }
      ASSERT_LT(next, traced.calls.size()) << call.line;
      EXPECT_TRUE(traced.calls[next].Is("fsync", game().path)) << call.line << "\nthen\n"
                                                               << traced.calls[next].line;
    }
    EXPECT_EQ(created, program == Program::kConfig ? 4 : 1);
  }
}

// A sync that fails is a failed write: the report of its kind, a record
// put back as it was (a file just created gone again). A news entry stays
// where it is, as another program may have appended behind it, and the
// diagnostic line says so and that it is posted.
TEST_F(DurableWritesTest, AFailedSyncIsAFailedWrite) {
  struct Case {
    const char* what;
    Program program;
    std::function<void(const Game&)> prepare;
    std::string input;
    std::string inject;
    const char* report;
    std::string reason;  // on the diagnostic line: the file, the system's reason and the rule
    // What the failed sync leaves changed: the entry, where it was written.
    std::function<void(DirectorySnapshot&)> left = nullptr;
  };
  const std::string posted = ", but may not be on the disk yet: it is posted, do not post it again)";
  const auto noNews = [](const Game& g) {
    PosterDataFiles(g);
    ::unlink(g.Of("lognow.txt").c_str());
  };
  const auto newsWithoutMark = [](const Game& g) {
    PosterFiles(g);
    g.Write("lognow.txt", "old news\r\n");
  };
  const Case cases[] = {
      {"a record, EIO", Program::kConfig, ConfigFiles, "A\nHello\nX\n", "fdatasync:error=EIO",
       "Path/File access error", "KAVRO.DAT: Input/output error"},
      {"a record, ENOSPC", Program::kConfig, ConfigFiles, "Q\n5\nX\n", "fdatasync:error=ENOSPC", "Disk full",
       "Kavro3.dat: No space left on device"},
      {"the entry over the mark, EIO", Program::kPoster, PosterFiles, "", "fdatasync:error=EIO",
       "Path/File access error",
       "lognow.txt: Input/output error (the whole entry is in the file from byte 20" + posted,
       [](DirectorySnapshot& files) {
         files["lognow.txt"] = kOldNews.substr(0, kOldNews.size() - 1) + Entry(kSameMessage);
       }},
      {"the entry at the end, ENOSPC", Program::kPoster, newsWithoutMark, "", "fdatasync:error=ENOSPC",
       "Disk full",
       "lognow.txt: No space left on device (the whole entry is in the file from byte 10" + posted,
       [](DirectorySnapshot& files) { files["lognow.txt"] = "old news\r\n" + Entry(kSameMessage); }},
      {"a created data file's directory, EIO", Program::kConfig, [](const Game&) {}, "h\n", "fsync:error=EIO",
       "Path/File access error", ": Input/output error (cannot make KAVRO.DAT there)"},
      {"the created news file's directory, ENOSPC", Program::kPoster, noNews, "", "fsync:error=ENOSPC",
       "Disk full", ": No space left on device (cannot make lognow.txt there)"},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaultPlace place;
    ASSERT_EQ(place.SetUp({}, User::kRoot), "");
    c.prepare(place.game());
    DirectorySnapshot before = test_support::DirectoryBytes(place.game().path);
    if (c.left) c.left(before);
    const TracedRun traced = Traced(place, c.program, c.input, c.inject);
    ASSERT_TRUE(traced.run.finished) << traced.run.output;
    EXPECT_EQ(traced.run.termSignal, 0);
    EXPECT_TRUE(EndsWithReport(traced.run.output, c.report, c.program));
    EXPECT_EQ(traced.run.exitCode, 1);
    EXPECT_NE(traced.run.errors.find(c.reason), std::string::npos) << traced.run.errors;
    EXPECT_TRUE(SameFiles(test_support::DirectoryBytes(place.game().path), before));
  }
}

// A second name that others may have planted in the game directory is
// refused before anything opens it for reading or writing: even an open
// that is undone can act on what it opens (a device's). Only looks at it
// (O_PATH) may come before the refusal.
TEST_F(DurableWritesTest, ASecondNameIsRefusedBeforeItIsOpened) {
  if (::geteuid() != 0)
    SKIP_CASE("run as root: the game directory is given to the user nobody, which only root can");
  PosterDataFiles(game());
  game().WriteOutside("passwd", "root's file", 0600);
  test_support::MakeHardLink(game().Outside("passwd"), game().Of("lognow.txt"));
  test_support::GiveTo(game().path, test_support::kNobody);
  const TracedRun traced = Traced(place_, Program::kPoster, "");
  ASSERT_TRUE(traced.run.finished) << traced.run.output;
  EXPECT_EQ(traced.run.exitCode, 1) << traced.run.errors;
  EXPECT_NE(traced.run.errors.find("lognow.txt: Permission denied (a second name"), std::string::npos)
      << traced.run.errors;
  int looks = 0;
  for (const Call& call : traced.calls) {
    if (call.name != "openat" || call.line.find("\"lognow.txt\"") == std::string::npos) continue;
    EXPECT_NE(call.line.find("O_PATH"), std::string::npos) << "opened before its refusal: " << call.line;
    ++looks;
  }
  EXPECT_GT(looks, 0) << "the trace shows no look at lognow.txt";
}

// The news file's size limit (prlimit --fsize) lies where the entry would
// cross it: at the write position itself, or a byte below the entry's end.
// The run says "Disk full", the file keeps every byte, and the program ends
// by itself, not by SIGXFSZ.
TEST(FileSizeLimitTest, APostingRunBeyondTheLimitSaysDiskFull) {
  struct Case {
    const char* what;
    std::string news;
    long limit;  // from the file's length
  };
  const long entry = static_cast<long>(Entry(kSameMessage).size());
  const long oldNews = static_cast<long>(kOldNews.size());
  const Case cases[] = {
      {"over the mark, at the mark", kOldNews, oldNews - 1},
      {"over the mark, a byte short", kOldNews, oldNews - 1 + entry - 1},
      {"at the end, at the end", "old news\r\n", 10},
      {"at the end, a byte short", "old news\r\n", 10 + entry - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaultPlace place;
    if (const std::string why = place.SetUp({}, User::kRoot); !why.empty()) SKIP_CASE(why);
    PosterFiles(place.game());
    place.game().Write("lognow.txt", c.news);
    const DirectorySnapshot before = test_support::DirectoryBytes(place.game().path);
    std::vector<std::string> argv = {"prlimit", "--fsize=" + std::to_string(c.limit)};
    for (const std::string& arg : place.Command(Program::kPoster)) argv.push_back(arg);
    const RedirectedRun run = RunRedirected(argv, place.game().path, "");
    ASSERT_TRUE(run.finished) << run.output;
    EXPECT_EQ(run.termSignal, 0) << "ended by signal " << run.termSignal;
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find("lognow.txt: File too large"), std::string::npos) << run.errors;
    EXPECT_TRUE(EndsWithReport(run.output, "Disk full", Program::kPoster));
    EXPECT_TRUE(SameFiles(test_support::DirectoryBytes(place.game().path), before));
  }
}

// A log that has already grown past the size limit: the run posts, without
// SIGXFSZ ending the program in the middle of it; its screen, which no
// longer fits into the log, is lost, and the run ends as a failure, saying
// so on standard error.
TEST(FileSizeLimitTest, OutputIntoALogPastTheLimitEndsAsAFailureAfterThePost) {
  FaultPlace place;
  if (const std::string why = place.SetUp({}, User::kRoot); !why.empty()) SKIP_CASE(why);
  PosterFiles(place.game());
  place.game().Write("lognow.txt", "old news\r\n");
  const std::string log(8192, 'x');
  place.game().Write("KAVRO.LOG", log);
  DirectorySnapshot expected = test_support::DirectoryBytes(place.game().path);
  expected["lognow.txt"] = "old news\r\n" + Entry(kSameMessage);
  std::vector<std::string> argv = {"prlimit", "--fsize=4096", "sh", "-c", "exec \"$@\" >>KAVRO.LOG", "sh"};
  for (const std::string& arg : place.Command(Program::kPoster)) argv.push_back(arg);
  const RedirectedRun run = RunRedirected(argv, place.game().path, "");
  ASSERT_TRUE(run.finished) << run.errors;
  EXPECT_EQ(run.termSignal, 0) << "ended by signal " << run.termSignal;
  EXPECT_EQ(run.exitCode, 1) << run.errors;
  EXPECT_EQ(run.errors, "KAVRO: standard output: File too large (lines of the run were lost)\n");
  EXPECT_TRUE(SameFiles(test_support::DirectoryBytes(place.game().path), expected));
}

}  // namespace
