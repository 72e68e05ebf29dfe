// The real KAVRO program, run in scratch directories with its standard input
// and output redirected, as a BBS start-up script with logging would run it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/expected_poster.h"
#include "tests/support/expected_preview.h"
#include "tests/support/failures.h"
#include "tests/support/fake_time.h"
#include "tests/support/file_bytes.h"
#include "tests/support/held_files.h"
#include "tests/support/process_info.h"
#include "tests/support/program_run.h"
#include "tests/support/records.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/skip.h"
#include "tests/support/unprivileged.h"

namespace {

using test_support::ChanceRecord;
using test_support::DirectoryBytes;
using test_support::Entry;
using test_support::FileBytes;
using test_support::Layout;
using test_support::RedirectedRun;
using test_support::RunRedirected;
using test_support::ScratchDir;
using test_support::SetFileBytes;
using test_support::TextRecords;
using Files = std::map<std::string, std::string>;

// Runs KAVRO in the current directory, standard input and output
// redirected, as a start-up script that keeps a log runs it; with the
// arguments given. A guard against a hang, not a measurement: the poster
// waits at most about two seconds, for another program's lock on the news
// file.
RedirectedRun RunKavro(const std::vector<std::string>& arguments = {},
                       const std::vector<std::string>& environment = {}) {
  std::vector<std::string> argv = {KAVRO_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunRedirected(argv, ".", "", std::chrono::seconds(10), environment);
}

// Another program that writes the news file while the posters run, as the
// game does while players play: it appends the lines "game line 0",
// "game line 1", ... until it is stopped, writing one more line after that.
class GameWriter {
 public:
  enum class Kind {
    kLocking,           // each line under a classic fcntl write lock, at the end it finds
    kAppendingWithout,  // in append mode and without any lock, as a shell's >> does, at full speed
  };
  explicit GameWriter(Kind kind) {
    int stop[2], count[2];
    if (::pipe2(stop, O_CLOEXEC) != 0 || ::pipe2(count, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(stop[1]);
      ::close(count[0]);
      const int fd = ::open("lognow.txt", kind == Kind::kLocking ? O_RDWR : O_WRONLY | O_APPEND);
      if (fd < 0) ::_exit(1);
      int lines = 0;
      bool stopping = false;
      while (!stopping) {
        pollfd stopped{stop[0], POLLIN, 0};
        stopping = ::poll(&stopped, 1, 0) > 0;
        char line[32];
        const int length = std::snprintf(line, sizeof line, "game line %d\r\n", lines);
        flock lock{};
        lock.l_whence = SEEK_SET;
        if (kind == Kind::kLocking) {
          lock.l_type = F_WRLCK;
          while (::fcntl(fd, F_SETLKW, &lock) != 0) {
            if (errno != EINTR) ::_exit(2);
          }
          ::lseek(fd, 0, SEEK_END);
        }
        if (::write(fd, line, static_cast<size_t>(length)) != length) ::_exit(3);
        if (kind == Kind::kLocking) {
          lock.l_type = F_UNLCK;
          ::fcntl(fd, F_SETLK, &lock);
        }
        ++lines;
        // A game that locks lets others in between its lines; one that
        // does not lock writes as fast as it can, so that a writer that
        // does not append has every chance to land on its lines.
        if (kind == Kind::kLocking) ::usleep(200);
      }
      if (::write(count[1], &lines, sizeof lines) != sizeof lines) ::_exit(4);
      ::_exit(0);
    }
    ::close(stop[0]);
    ::close(count[1]);
    stop_ = stop[1];
    count_ = count[0];
  }
  ~GameWriter() {
    if (pid_ > 0) Stop();
  }
  // Stops the writer; returns how many lines it wrote, or -1 when it failed.
  int Stop() {
    ::close(stop_);
    int lines = -1;
    if (::read(count_, &lines, sizeof lines) != sizeof lines) lines = -1;
    ::close(count_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? lines : -1;
  }

 private:
  pid_t pid_ = -1;
  int stop_ = -1;
  int count_ = -1;
};

// What a news file is made of after the old news: whole entries of the
// given messages and the game's lines, and nothing else.
struct NewsParts {
  int entries = 0;
  std::vector<int> gameLines;  // in the order they stand in the file
  std::string rest;            // from the first byte that is neither, with its offset
};

NewsParts PartsOf(const std::string& news, std::size_t from, const std::vector<std::string>& messages) {
  NewsParts parts;
  std::size_t at = from;
  while (at < news.size()) {
    const std::string_view here = std::string_view(news).substr(at);
    bool found = false;
    for (const std::string& m : messages) {
      // An entry begins with a line end of its own where the file's last
      // byte was none when its run looked: the game's line was still
      // being written.
      const std::string entry = here.starts_with("\r\n") ? "\r\n" + Entry(m) : Entry(m);
      if (here.starts_with(entry)) {
        ++parts.entries;
        at += entry.size();
        found = true;
        break;
      }
    }
    if (found) continue;
    const std::string_view prefix = "game line ";
    const std::size_t end = here.find("\r\n");
    if (here.starts_with(prefix) && end != std::string_view::npos && end > prefix.size()) {
      const std::string number(here.substr(prefix.size(), end - prefix.size()));
      if (number.find_first_not_of("0123456789") == std::string::npos) {
        parts.gameLines.push_back(std::stoi(number));
        at += end + 2;
        continue;
      }
    }
    parts.rest = "at byte " + std::to_string(at) + ": " + std::string(here.substr(0, 120));
    break;
  }
  return parts;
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

// The number as the screen shows it, without its trailing blank.
std::vector<std::string> ScreenLines(const std::string& number, bool hit) {
  return poster_test::PosterLines(number + " ", hit);
}

// The last line of plain output, which says what the run did: on a hit
// which message went into which file in which directory (the current
// one); pick 0: any message, as a random pick gives it.
std::string Here() {
  char cwd[4096];
  return ::getcwd(cwd, sizeof cwd) != nullptr ? cwd : "";
}

// `made`: the files the run made, which the line names first.
std::string PostedLine(int pick, const std::string& file = "lognow.txt", bool empty = false,
                       const std::string& made = "") {
  return "KAVRO: " + (made.empty() ? "" : "created " + made + " and ") + "posted message " +
         std::string(1, pick == 0 ? '?' : static_cast<char>('A' + pick - 1)) +
         (empty ? " (which is empty)" : "") + " to " + file + " in " + Here();
}

// The screen's lines and the outcome line; a '?' in `outcome` stands for
// any one character (the letter of a random pick).
testing::AssertionResult ShowsRun(const std::string& output, const std::vector<std::string>& screen,
                                  const std::string& outcome) {
  std::vector<std::string> lines = Lines(output);
  if (lines.empty()) return testing::AssertionFailure() << "nothing written";
  const std::string last = lines.back();
  lines.pop_back();
  if (lines != screen) return testing::AssertionFailure() << "the screen differs:\n" << output;
  bool same = last.size() == outcome.size();
  for (size_t i = 0; same && i < last.size(); ++i) same = outcome[i] == '?' || outcome[i] == last[i];
  if (!same) return testing::AssertionFailure() << "last line \"" << last << "\", not \"" << outcome << "\"";
  return testing::AssertionSuccess();
}

// The scratch directory is the game directory.
class PosterRunTest : public testing::Test {
 protected:
  ScratchDir scratch_;
};

// It says so, and that the message it posted is empty.
TEST_F(PosterRunTest, FirstRunCreatesOnlyItsTwoDataFilesAndTheNewsFile) {
  const RedirectedRun run = RunKavro();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(ShowsRun(run.output, ScreenLines(" 1", true),
                       PostedLine(0, "lognow.txt", true, "KAVRO.DAT, Kavro3.dat and lognow.txt")));
  EXPECT_EQ(DirectoryBytes(), (Files{{"KAVRO.DAT", ""}, {"Kavro3.dat", ""}, {"lognow.txt", Entry("")}}));
}

TEST_F(PosterRunTest, CertainHitAppendsTheMessageAndLeavesTheDataFiles) {
  const Files before = {
      {"KAVRO.DAT", TextRecords(std::vector<std::string>(7, "`%Big news`2 today"), Layout::kLastEndsFile)},
      {"Kavro3.dat", ChanceRecord(1, Layout::kLastEndsFile)},
      {"lognow.txt", "`2Yesterday's news\r\n\x1A"},
  };
  for (const auto& [name, bytes] : before) SetFileBytes(name, bytes);
  // The current directory named as the game directory is the same.
  const RedirectedRun run = RunKavro({"."});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(ShowsRun(run.output, ScreenLines(" 1", true), PostedLine(0)));
  Files after = before;
  after["lognow.txt"] = "`2Yesterday's news\r\n" + Entry("`%Big news`2 today");
  EXPECT_EQ(DirectoryBytes(), after);
}

// A news file over 4 GiB (sparse: it takes no room) is posted into at its
// end, or at its end-of-file mark: past every 32-bit offset, where a build
// without 64-bit file offsets could not even open it.
TEST_F(PosterRunTest, NewsFileOver4GiBGetsTheEntryAtItsEndOrItsMark) {
  const std::string old = "`2Yesterday's news\r\n";
  const std::string entry = Entry("`%Big news`2 today");
  constexpr off_t kHole = (off_t{5} << 30) + 17;  // zeros before the game's last line
  for (const bool marked : {true, false}) {
    SCOPED_TRACE(marked ? "ends in a mark" : "ends in text");
    SetFileBytes("KAVRO.DAT",
                 TextRecords(std::vector<std::string>(7, "`%Big news`2 today"), Layout::kLastEndsFile));
    SetFileBytes("Kavro3.dat", ChanceRecord(1, Layout::kLastEndsFile));
    const std::string tail = old + (marked ? "\x1A" : "");
    {
      const int fd = ::open("lognow.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      ASSERT_GE(fd, 0);
      const bool written = ::pwrite(fd, tail.data(), tail.size(), kHole) == static_cast<ssize_t>(tail.size());
      ::close(fd);
      if (!written)
        SKIP_CASE("this file system takes no sparse file over 4 GiB: " + std::string(strerror(errno)));
    }
    const RedirectedRun run = RunKavro();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(ShowsRun(run.output, ScreenLines(" 1", true), PostedLine(0)));
    struct stat st {};
    ASSERT_EQ(::stat("lognow.txt", &st), 0);
    const off_t entryAt = kHole + static_cast<off_t>(old.size());
    EXPECT_EQ(st.st_size, entryAt + static_cast<off_t>(entry.size()));
    // The game's line, then the entry in place of the mark; the zeros
    // before stay a hole (nothing was written at a wrapped offset).
    const int fd = ::open("lognow.txt", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::string back(old.size() + entry.size() + 8, '?');
    const ssize_t got = ::pread(fd, back.data(), back.size(), kHole);
    std::string start(4096, '?');
    const ssize_t gotStart = ::pread(fd, start.data(), start.size(), 0);
    std::string wrapped(entry.size(), '?');
    const ssize_t gotWrapped = ::pread(fd, wrapped.data(), wrapped.size(), entryAt & 0xFFFFFFFF);
    ::close(fd);
    ASSERT_EQ(got, static_cast<ssize_t>(old.size() + entry.size()));
    back.resize(static_cast<std::size_t>(got));
    EXPECT_EQ(back, old + entry);
    EXPECT_EQ(gotStart, 4096);
    EXPECT_EQ(start, std::string(4096, '\0'));
    EXPECT_EQ(gotWrapped, static_cast<ssize_t>(entry.size()));
    EXPECT_EQ(wrapped, std::string(entry.size(), '\0'));
    ASSERT_EQ(::unlink("lognow.txt"), 0);
  }
}

// The clock stopped at a known time of day reproduces a known draw.
TEST_F(PosterRunTest, StoppedClockGivesTheKnownDraws) {
  const auto library = FakeTimeLibrary();
  if (!library) SKIP_CASE("libfaketime (Debian package faketime) is not installed");
  struct Case {
    const char* name;
    const char* fakeTime;
    float chance;
    std::string shown;
    int posted;  // 0 for none
    std::string chanceShown = "";
  };
  const Case cases[] = {
      {"noon, chance 10", "2026-01-01 12:00:00", 10, " 6", 0, " 10"},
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
    std::vector<std::string> environment = FakeTimeEnvironment(*library, c.fakeTime);
    environment.push_back("TZ=UTC0");
    const RedirectedRun run = RunKavro({}, environment);
    EXPECT_EQ(run.exitCode, 0);
    // Each run makes the news file, and says so.
    EXPECT_TRUE(ShowsRun(run.output, ScreenLines(c.shown, c.posted != 0),
                         c.posted != 0 ? PostedLine(c.posted, "lognow.txt", false, "lognow.txt")
                                       : "KAVRO: drew" + c.shown + " against a chance of" + c.chanceShown +
                                             ": nothing posted; created lognow.txt in " + Here()));
    EXPECT_EQ(FileBytes("lognow.txt"), c.posted != 0 ? Entry(messages[c.posted - 1]) : "");
  }
}

// A start-up script's log that takes both streams (`KAVRO >>log 2>&1`),
// which no journal stamps, reads as a history: each run's screen lines,
// then its last line with the local date and time of the run, the outcome
// (a post, or the number against the chance) or the failure's one line;
// one line end, LF, throughout, the report's too.
TEST_F(PosterRunTest, ALogReadsAsAHistoryOfDatedRuns) {
  const auto library = FakeTimeLibrary();
  if (!library) SKIP_CASE("libfaketime (Debian package faketime) is not installed");
  const std::vector<std::string> messages = {"News A", "News B", "News C", "News D",
                                             "News E", "News F", "News G"};
  // The log's directory is another, and the game directory stays current.
  const ScratchDir logs;
  const std::string log = logs.PathOf("KAVRO.LOG");
  ASSERT_EQ(::chdir(scratch_.path().c_str()), 0);
  SetFileBytes("KAVRO.DAT", TextRecords(messages, Layout::kLastEndsFile));
  const auto run = [&](const char* when, float chance) {
    SetFileBytes("Kavro3.dat", ChanceRecord(chance, Layout::kLastEndsFile));
    std::vector<std::string> environment = FakeTimeEnvironment(*library, when);
    environment.push_back("TZ=UTC0");
    return RunRedirected({"/bin/sh", "-c", "exec \"$0\" >>'" + log + "' 2>&1", KAVRO_BINARY}, ".", "",
                         std::chrono::seconds(10), environment);
  };
  EXPECT_EQ(run("2026-03-14 12:00:00", 2).exitCode, 0);   // draws 2: a hit, message D
  EXPECT_EQ(run("2026-03-15 12:00:00", 10).exitCode, 0);  // draws 6: nothing posted
  ::unlink("lognow.txt");
  ASSERT_EQ(::mkdir("lognow.txt", 0755), 0);
  EXPECT_EQ(run("2026-03-16 06:30:00", 2).exitCode, 1);
  std::vector<std::string> expected = ScreenLines(" 2", true);
  expected.push_back("2026-03-14 12:00:00 " + PostedLine(4, "lognow.txt", false, "lognow.txt"));
  for (const std::string& line : ScreenLines(" 6", false)) expected.push_back(line);
  expected.push_back("2026-03-15 12:00:00 KAVRO: drew 6 against a chance of 10: nothing posted");
  const std::string written = FileBytes(log).value_or("");
  EXPECT_EQ(written.find('\r'), std::string::npos) << written;
  std::vector<std::string> lines = Lines(written);
  ASSERT_FALSE(lines.empty()) << written;
  EXPECT_EQ(test_support::WithoutAddress(lines.back()),
            "2026-03-16 06:30:00 KAVRO: lognow.txt: " + std::string(std::strerror(EISDIR)) +
                " - Path/File access error in module KAVRO    at address XXXX:XXXX");
  lines.pop_back();
  std::vector<std::string> opening = ScreenLines("", false);
  opening.resize(3);  // the news file is opened before the draw
  for (const std::string& line : opening) expected.push_back(line);
  EXPECT_EQ(lines, expected);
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
    // Root opens any file; a read-only one refuses only other users: the
    // user nobody, where root runs the tests.
    const bool dropping = c.asNobody && ::geteuid() == 0;
    if (dropping && !test_support::NobodyCanEnter(scratch_.path())) {
      SKIP_CASE("the unprivileged user cannot reach " + scratch_.path());
    }
    const std::vector<std::string> kavro = {KAVRO_BINARY};
    const RedirectedRun run = RunRedirected(dropping ? test_support::AsNobody(kavro) : kavro, ".", "");
    EXPECT_EQ(run.exitCode, 1);
    // The report follows the three opening lines; nothing is drawn. A log
    // has one line end throughout, the report's too.
    const std::string opening = "\nPath/File access error in module KAVRO    at address ";
    const size_t at = run.output.find(opening);
    ASSERT_NE(at, std::string::npos) << run.output;
    std::vector<std::string> openingLines = ScreenLines("", false);
    openingLines.resize(3);
    EXPECT_EQ(Lines(run.output.substr(0, at)), openingLines);
    EXPECT_EQ(run.output.size(), at + opening.size() + 10) << run.output;  // the address, a line end
    EXPECT_TRUE(test_support::IsReportAddress(run.output.substr(at + opening.size(), 9))) << run.output;
    EXPECT_EQ(run.output.back(), '\n');
    EXPECT_EQ(run.output.find('\r'), std::string::npos) << run.output;
    if (c.asNobody) {
      EXPECT_EQ(FileBytes("lognow.txt"), "Old news\r\n");
    }
  }
}

// Several nodes' start-ups run the poster at once, and the game writes
// its news meanwhile: every run posts (chance 1), and neither an entry nor
// a line of the game's may be lost, torn or doubled.
TEST_F(PosterRunTest, ManyRunsAtOnceBesideTheGameLoseNothing) {
  constexpr int kRuns = 48;
  const std::vector<std::string> messages = {"News of node A", "News of node B", "News of node C",
                                             "News of node D", "News of node E", "News of node F",
                                             "News of node G"};
  const std::string oldNews = "`2Yesterday's news\r\n";
  struct Case {
    const char* name;
    GameWriter::Kind kind;
  };
  for (const Case c : {Case{"the game locks", GameWriter::Kind::kLocking},
                       Case{"the game appends without a lock", GameWriter::Kind::kAppendingWithout}}) {
    SCOPED_TRACE(c.name);
    SetFileBytes("KAVRO.DAT", TextRecords(messages, Layout::kLastEndsFile));
    SetFileBytes("Kavro3.dat", ChanceRecord(1, Layout::kLastEndsFile));
    SetFileBytes("lognow.txt", oldNews);
    GameWriter game(c.kind);
    // The game is under way before the posters start.
    while (FileBytes("lognow.txt").value_or("").size() == oldNews.size()) ::usleep(1'000);
    const std::vector<RedirectedRun> runs = test_support::RunRedirectedAtOnce(kRuns, {KAVRO_BINARY}, ".");
    const int gameLines = game.Stop();
    ASSERT_GT(gameLines, 1);
    ASSERT_EQ(runs.size(), static_cast<std::size_t>(kRuns));
    for (const RedirectedRun& run : runs) {
      EXPECT_TRUE(run.finished) << run.output;
      EXPECT_EQ(run.exitCode, 0) << run.output;
      EXPECT_TRUE(ShowsRun(run.output, ScreenLines(" 1", true), PostedLine(0)));
    }
    const std::string news = FileBytes("lognow.txt").value_or("");
    ASSERT_TRUE(news.starts_with(oldNews));
    const NewsParts parts = PartsOf(news, oldNews.size(), messages);
    EXPECT_EQ(parts.rest, "") << "the file holds something that is neither an entry nor a line of the game's";
    EXPECT_EQ(parts.entries, kRuns);
    std::vector<int> expectedLines(static_cast<std::size_t>(gameLines));
    std::iota(expectedLines.begin(), expectedLines.end(), 0);
    EXPECT_EQ(parts.gameLines, expectedLines);
    const Files others = {{"KAVRO.DAT", TextRecords(messages, Layout::kLastEndsFile)},
                          {"Kavro3.dat", ChanceRecord(1, Layout::kLastEndsFile)},
                          {"lognow.txt", news}};
    EXPECT_EQ(DirectoryBytes(), others);
  }
}

// Another program keeps a write lock on the news file (a game, a file
// server for a client) for longer than a writer needs: the run gives up
// after its wait with the report, and writes nothing.
TEST_F(PosterRunTest, ALockHeldLongerThanTheWaitEndsTheRunWithNothingWritten) {
  const Files before = {
      {"KAVRO.DAT", TextRecords(std::vector<std::string>(7, "Big news"), Layout::kLastEndsFile)},
      {"Kavro3.dat", ChanceRecord(1, Layout::kLastEndsFile)},
      {"lognow.txt", "`2Yesterday's news\r\n\x1A"},
  };
  for (const auto& [name, bytes] : before) SetFileBytes(name, bytes);
  test_support::LockHeldElsewhere other("lognow.txt");
  ASSERT_TRUE(other.held());
  const RedirectedRun run = RunKavro();
  other.Release();
  EXPECT_EQ(run.exitCode, 1);
  const std::string opening = "\nPermission denied in module KAVRO    at address ";
  const size_t at = run.output.find(opening);
  ASSERT_NE(at, std::string::npos) << run.output;
  std::vector<std::string> shown = ScreenLines(" 1", true);
  shown.resize(poster_test::HitLineRow());
  EXPECT_EQ(Lines(run.output.substr(0, at)), shown);
  EXPECT_EQ(run.output.size(), at + opening.size() + 10) << run.output;  // the address, a line end
  EXPECT_TRUE(test_support::IsReportAddress(run.output.substr(at + opening.size(), 9))) << run.output;
  // A log or a journal learns which file, why, and by which rule.
  EXPECT_EQ(run.errors, "KAVRO: lognow.txt: " + std::string(std::strerror(EAGAIN)) +
                            " (held by another program's lock for 2 s) - " +
                            run.output.substr(at + 1, run.output.size() - at - 2) + "\n");
  EXPECT_EQ(DirectoryBytes(), before);
}

// --post posts whatever the chance: one entry, even where the chance makes
// a hit all but impossible, and the screen of a hit.
TEST_F(PosterRunTest, PostPostsOnceWhateverTheChance) {
  const std::vector<std::string> messages = {"News A", "News B", "News C", "News D",
                                             "News E", "News F", "News G"};
  const Files before = {{"KAVRO.DAT", TextRecords(messages, Layout::kLastEndsFile)},
                        {"Kavro3.dat", ChanceRecord(1e9f, Layout::kLastEndsFile)},
                        {"lognow.txt", "Old news\r\n"}};
  for (const auto& [name, bytes] : before) SetFileBytes(name, bytes);
  const RedirectedRun run = RunKavro({"--post"});
  EXPECT_EQ(run.exitCode, 0);
  const std::vector<std::string> lines = Lines(run.output);
  ASSERT_EQ(lines.size(), 10u) << run.output;
  EXPECT_EQ(lines[4], poster_test::HitLine());
  EXPECT_TRUE(ShowsRun(run.output, ScreenLines(lines[3].substr(23), true), PostedLine(0)));
  // The message the outcome names is the one appended, once.
  const int pick = lines.back()[std::string("KAVRO: posted message ").size()] - 'A' + 1;
  ASSERT_GE(pick, 1);
  ASSERT_LE(pick, 7);
  Files after = before;
  after["lognow.txt"] = "Old news\r\n" + Entry(messages[static_cast<size_t>(pick - 1)]);
  EXPECT_EQ(DirectoryBytes(), after);
  // Without it, the same chance gives no post; the last line says so.
  SetFileBytes("lognow.txt", "Old news\r\n");
  const RedirectedRun miss = RunKavro();
  EXPECT_EQ(miss.exitCode, 0);
  const std::vector<std::string> missLines = Lines(miss.output);
  ASSERT_EQ(missLines.size(), 5u) << miss.output;
  EXPECT_EQ(missLines[4],
            "KAVRO: drew" + missLines[3].substr(23) + " against a chance of 1E+09: nothing posted");
  EXPECT_EQ(FileBytes("lognow.txt"), "Old news\r\n");
}

// A dry run, with --post or without, in an empty directory and in a game's
// full one: no file created or changed, no lock taken (another program's
// read lock on the news file, which a write lock would wait for and fail
// on, is not even met), and the entry a post would append is printed.
TEST_F(PosterRunTest, ADryRunChangesNothingAndPrintsTheEntry) {
  const Files full = {
      {"KAVRO.DAT", TextRecords(std::vector<std::string>(7, "Big news"), Layout::kLastEndsFile)},
      {"Kavro3.dat", ChanceRecord(1e9f, Layout::kLastEndsFile)},
      {"lognow.txt", "Old news\r\n\x1A"}};
  for (const bool empty : {true, false}) {
    for (const bool post : {false, true}) {
      SCOPED_TRACE(std::string(empty ? "empty directory" : "full game directory") + (post ? ", --post" : ""));
      for (const char* name : {"KAVRO.DAT", "Kavro3.dat", "lognow.txt"}) ::unlink(name);
      if (!empty) {
        for (const auto& [name, bytes] : full) SetFileBytes(name, bytes);
      }
      const Files before = DirectoryBytes();
      std::optional<test_support::LockHeldElsewhere> reader;
      if (!empty) reader.emplace("lognow.txt", F_RDLCK);
      std::vector<std::string> arguments = {"--dry-run"};
      if (post) arguments.insert(arguments.begin(), "--post");
      const RedirectedRun run = RunKavro(arguments);
      reader.reset();
      EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
      EXPECT_EQ(DirectoryBytes(), before);
      const std::vector<std::string> lines = Lines(run.output);
      // An empty directory reads as chance 0: every run is a hit there.
      const bool hit = empty || post;
      if (!hit) {
        ASSERT_EQ(lines.size(), 5u) << run.output;
        EXPECT_EQ(lines[4], "KAVRO: dry run: drew" + lines[3].substr(23) +
                                " against a chance of 1E+09: nothing posted");
        continue;
      }
      // The empty message of an empty directory is warned of; the line
      // names the files the run would make there, and that it is empty.
      ASSERT_EQ(lines.size(), empty ? 13u : 12u) << run.output;
      const std::string message = empty ? "" : "Big news";
      std::string withoutEntry;
      for (size_t k = 0; k < 10; ++k) withoutEntry += lines[k] + "\n";
      EXPECT_TRUE(ShowsRun(withoutEntry, ScreenLines(lines[3].substr(23), true),
                           std::string("KAVRO: dry run: would ") +
                               (empty ? "create KAVRO.DAT, Kavro3.dat and lognow.txt and " : "") +
                               "post message ?" + (empty ? " (which is empty)" : "") + " to lognow.txt in " +
                               Here() + ", this entry:"));
      EXPECT_EQ(lines[10], message.empty() ? "" : "  " + message);  // without its trailing blanks
      EXPECT_EQ(lines[11], "`.                             `2- `1-`9=`3-`!=`%\u0398`!=`3-`9=`1- `2-");
      if (empty) {
        EXPECT_EQ(lines[12].substr(0, 24) + "?" + lines[12].substr(25),
                  "KAVRO: dry run: message ?: warning: the message is empty");
      }
    }
  }
}

// Behind a last line without its line end, the dry run's entry begins
// with that line end, as the run's would.
TEST_F(PosterRunTest, ADryRunShowsTheLineEndAnEntryBeginsWith) {
  SetFileBytes("KAVRO.DAT", TextRecords(std::vector<std::string>(7, "Big news"), Layout::kLastEndsFile));
  SetFileBytes("Kavro3.dat", ChanceRecord(1, Layout::kLastEndsFile));
  SetFileBytes("lognow.txt", "Old news");
  const RedirectedRun dry = RunKavro({"--dry-run"});
  EXPECT_EQ(dry.exitCode, 0) << dry.errors;
  const std::vector<std::string> lines = Lines(dry.output);
  ASSERT_EQ(lines.size(), 13u) << dry.output;
  EXPECT_EQ(lines[10], "");
  EXPECT_EQ(lines[11], "  Big news");
  EXPECT_EQ(FileBytes("lognow.txt"), "Old news");
  const RedirectedRun run = RunKavro();
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(FileBytes("lognow.txt"), "Old news\r\n" + Entry("Big news"));
}

TEST_F(PosterRunTest, ALockGivenBackWithinTheWaitIsWaitedFor) {
  SetFileBytes("KAVRO.DAT", TextRecords(std::vector<std::string>(7, "Big news"), Layout::kLastEndsFile));
  SetFileBytes("Kavro3.dat", ChanceRecord(1, Layout::kLastEndsFile));
  SetFileBytes("lognow.txt", "`2Yesterday's news\r\n");
  test_support::LockHeldElsewhere other("lognow.txt");
  ASSERT_TRUE(other.held());
  // Let go only once the poster waits for it: it has said that it posts,
  // has not posted, and sleeps between its tries.
  std::optional<std::string> newsWhileWaiting;
  const RedirectedRun run =
      test_support::RunRedirectedWatching({KAVRO_BINARY}, ".", [&](pid_t pid, const std::string& output) {
        if (output.find(poster_test::HitLine()) == std::string::npos) return false;
        if (test_support::ProcessState(pid) != 'S') return false;
        newsWhileWaiting = FileBytes("lognow.txt");
        other.Release();
        return true;
      });
  EXPECT_EQ(newsWhileWaiting, "`2Yesterday's news\r\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(ShowsRun(run.output, ScreenLines(" 1", true), PostedLine(0)));
  EXPECT_EQ(FileBytes("lognow.txt"), "`2Yesterday's news\r\n" + Entry("Big news"));
}

// A preview into a log: the entries as lines with the codes taken out,
// then the warnings and their count, status 0 all the same; nothing written
// or created, no lock taken (another program's write lock on the news file
// is not even met), in the game's directory or in an empty one; the
// letters and a game directory named with them.
TEST_F(PosterRunTest, APreviewIsPlainLinesAndChangesNothing) {
  SetFileBytes("KAVRO.DAT", TextRecords(preview_test::EveryCodeMessages(), Layout::kLastEndsFile));
  SetFileBytes("Kavro3.dat", ChanceRecord(1, Layout::kLastEndsFile));
  SetFileBytes("lognow.txt", "Old news\r\n\x1A");
  const Files before = DirectoryBytes();
  test_support::LockHeldElsewhere other("lognow.txt");
  ASSERT_TRUE(other.held());
  const RedirectedRun run = RunKavro({"--preview"});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  std::vector<std::string> want = preview_test::PreviewLines();
  for (const std::string& line : preview_test::PreviewWarnings()) want.push_back(line);
  EXPECT_EQ(Lines(run.output), want) << run.output;
  EXPECT_EQ(DirectoryBytes(), before);
  other.Release();

  ASSERT_EQ(::mkdir("empty", 0755), 0);
  const RedirectedRun empty = RunKavro({"--preview", "g", "a", "empty"});
  EXPECT_EQ(empty.exitCode, 0) << empty.errors;
  EXPECT_EQ(Lines(empty.output), (std::vector<std::string>{
                                     "",
                                     "`.                             - -=-=\u0398=-=- -",
                                     "",
                                     "`.                             - -=-=\u0398=-=- -",
                                     "KAVRO: message G: warning: the message is empty",
                                     "KAVRO: message A: warning: the message is empty",
                                     "KAVRO: preview of messages G and A: 2 warnings",
                                 }));
  EXPECT_EQ(DirectoryBytes("empty"), Files{});
}

// A damaged message record is a failure, as in a posting run: status 1.
TEST_F(PosterRunTest, APreviewOfADamagedMessageFails) {
  std::string messages = TextRecords(std::vector<std::string>(7, "News"), Layout::kLastEndsFile);
  messages[2 * 128] = static_cast<char>(200);
  SetFileBytes("KAVRO.DAT", messages);
  const RedirectedRun run = RunKavro({"--preview", "a"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("Bad record length in module KAVRO"), std::string::npos) << run.output;
}

}  // namespace
