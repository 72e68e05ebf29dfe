#include "poster/news_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
#include <source_location>
#include <string>
#include <vector>

#include "common/console/program_exit.h"
#include "common/files/fatal_error.h"
#include "tests/support/failures.h"
#include "tests/support/file_bytes.h"
#include "tests/support/records.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/skip.h"
#ifndef _WIN32
#include "tests/support/child_process.h"
#include "tests/support/held_files.h"
#include "tests/support/small_disk.h"
#include "tests/support/unprivileged.h"
#endif

namespace {

using test_support::DirectoryBytes;
using test_support::Entry;
using test_support::FailsWith;
using test_support::FailureOf;
using test_support::FileBytes;
using test_support::kSeparator;
using test_support::ScratchDir;
using test_support::SetFileBytes;
using Files = std::map<std::string, std::string>;

// A 126-byte message holding every kind of byte the entry must pass through
// unchanged: colour codes, 0xE9, an end-of-file mark, NUL, CR, 0xFF.
std::string LongMessage() {
  const char start[] = "`4Red`% news \xE9\x1A\x00\r\xFF";
  std::string m(start, sizeof start - 1);
  while (m.size() < 126) m.push_back(static_cast<char>('A' + m.size() % 26));
  return m;
}

// Another program's write to the news file: a game that appends a line.
void AppendThroughAnotherDescriptor(std::string_view bytes) {
  const int fd = ::open(kNewsLogFileName, O_WRONLY | O_APPEND | test_support::kOpenFlags);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

#ifndef _WIN32
// The Failure as a child hands it back: its message and its address.
std::string Described(const std::optional<Failure>& failure) {
  return failure ? failure->message + " at " + failure->address : "<no failure>";
}
std::string Described(std::string_view message, const std::source_location& where) {
  return std::string(message) + " at " + FailureAddress(where);
}
#endif

class NewsLogTest : public testing::Test {};

TEST_F(NewsLogTest, SeparatorLineIsTheGamesSixtySixBytes) {
  EXPECT_EQ(kSeparatorLine.size(), 66u);
  EXPECT_EQ(std::string(kSeparatorLine), kSeparator);
  EXPECT_EQ(static_cast<unsigned char>(kSeparatorLine[49]), 0xE9);
  EXPECT_EQ(NewsEntry("Hi"), Entry("Hi"));
  EXPECT_EQ(NewsEntry("").size(), 72u);
}

struct AppendCase {
  const char* name;
  Files before;
  std::string message;
  Files after;
};

TEST_F(NewsLogTest, AppendsTheEntryAtTheWritePosition) {
  const std::string tail100(100, 'z');
  const std::string long128(128, 'y');
  const std::string long127(127, 'y');
  const AppendCase cases[] = {
      {"no file", {}, "Hello", {{"lognow.txt", Entry("Hello")}}},
      {"empty file", {{"lognow.txt", ""}}, "Hello", {{"lognow.txt", Entry("Hello")}}},
      {"ends in CR LF",
       {{"lognow.txt", "Old news\r\n"}},
       "Hello",
       {{"lognow.txt", "Old news\r\n" + Entry("Hello")}}},
      // The game's last line stays whole: behind a last byte that is no
      // line end the entry begins with one of its own.
      {"last line without line end",
       {{"lognow.txt", "Old news"}},
       "Hello",
       {{"lognow.txt", "Old news\r\n" + Entry("Hello")}}},
      {"last line ending in a line feed alone",
       {{"lognow.txt", "Old news\n"}},
       "Hello",
       {{"lognow.txt", "Old news\n" + Entry("Hello")}}},
      {"last line ending in a carriage return alone",
       {{"lognow.txt", "Old news\r"}},
       "Hello",
       {{"lognow.txt", "Old news\r\r\n" + Entry("Hello")}}},
      {"end-of-file mark behind a line without line end",
       {{"lognow.txt", "Old news\x1A"}},
       "Hello",
       {{"lognow.txt", "Old news\r\n" + Entry("Hello")}}},
      {"final end-of-file mark",
       {{"lognow.txt", "Old news\r\n\x1A"}},
       "Hello",
       {{"lognow.txt", "Old news\r\n" + Entry("Hello")}}},
      {"only a mark", {{"lognow.txt", "\x1A"}}, "Hello", {{"lognow.txt", Entry("Hello")}}},
      {"two marks, the first one counts",
       {{"lognow.txt", "Old\x1Anews\x1A"}},
       "Hello",
       {{"lognow.txt", "Old\r\n" + Entry("Hello")}}},
      // The file is never shortened: what lies beyond the entry stays.
      {"mark with more behind it than the entry",
       {{"lognow.txt", "Old\r\n\x1A" + tail100}},
       "Hello",
       {{"lognow.txt", "Old\r\n" + Entry("Hello") + tail100.substr(77 - 1)}}},
      {"mark 129 bytes from the end is not looked for",
       {{"lognow.txt", "x\x1A" + long128}},
       "Hello",
       {{"lognow.txt", "x\x1A" + long128 + "\r\n" + Entry("Hello")}}},
      {"mark 128 bytes from the end is found, behind a line without line end",
       {{"lognow.txt", "x\x1A" + long127}},
       "Hello",
       {{"lognow.txt", "x\r\n" + Entry("Hello") + long127.substr(79 - 1)}}},
      {"mark 128 bytes from the end is found, behind a line end",
       {{"lognow.txt", "x\n\x1A" + long127}},
       "Hello",
       {{"lognow.txt", "x\n" + Entry("Hello") + long127.substr(77 - 1)}}},
      {"empty message",
       {{"lognow.txt", "Old\r\n"}},
       "",
       {{"lognow.txt", "Old\r\n  \r\n" + kSeparator + "\r\n"}}},
      {"126-byte message", {}, LongMessage(), {{"lognow.txt", Entry(LongMessage())}}},
      {"news file stored as LOGNOW.TXT",
       {{"LOGNOW.TXT", "Old\r\n"}},
       "Hello",
       {{"LOGNOW.TXT", "Old\r\n" + Entry("Hello")}}},
#ifndef _WIN32
      // Names that differ only in case are one name on Windows.
      {"two names in other cases: neither is taken",
       {{"LOGNOW.TXT", "a"}, {"LogNow.Txt", "b"}},
       "Hello",
       {{"LOGNOW.TXT", "a"}, {"LogNow.Txt", "b"}, {"lognow.txt", Entry("Hello")}}},
      {"lognow.txt beside LOGNOW.TXT",
       {{"lognow.txt", "a"}, {"LOGNOW.TXT", "b"}},
       "Hello",
       {{"lognow.txt", "a\r\n" + Entry("Hello")}, {"LOGNOW.TXT", "b"}}},
#endif
      {"a name that only looks alike",
       {{"lognow.txt.bak", "a"}},
       "Hi",
       {{"lognow.txt.bak", "a"}, {"lognow.txt", Entry("Hi")}}},
  };
  for (const AppendCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    for (const auto& [name, bytes] : c.before) SetFileBytes(name, bytes);
    NewsLog log;
    log.OpenForAppend();
    log.AppendEntry(c.message);
    log.Close();
    EXPECT_EQ(DirectoryBytes(), c.after);
  }
}

TEST_F(NewsLogTest, MessageLineOfA126ByteMessageIs128BytesBeforeItsLineEnd) {
  ScratchDir dir;
  NewsLog log;
  log.OpenForAppend();
  log.AppendEntry(LongMessage());
  log.Close();
  const std::string bytes = FileBytes("lognow.txt").value();
  ASSERT_EQ(bytes.size(), 126u + 72u);
  EXPECT_EQ(bytes.substr(128, 2), "\r\n");
}

TEST_F(NewsLogTest, OpeningAndClosingWithoutAnEntryChangesNothing) {
  const Files cases[] = {
      {},
      {{"lognow.txt", "Old news\r\n\x1A"}},
      {{"lognow.txt", "Old\x1A\x1A"}},
      {{"LOGNOW.TXT", "Old\x1A"}},
  };
  for (const Files& before : cases) {
    ScratchDir dir;
    for (const auto& [name, bytes] : before) SetFileBytes(name, bytes);
    NewsLog log;
    log.OpenForAppend();
    log.Close();
    Files expected = before;
    if (expected.empty()) expected["lognow.txt"] = "";  // created empty
    EXPECT_EQ(DirectoryBytes(), expected);
  }
}

TEST_F(NewsLogTest, NothingIsHeldOpenAfterClose) {
  ScratchDir dir;
  const int openBefore = test_support::OpenDescriptorCount();
  NewsLog log;
  log.OpenForAppend();
  EXPECT_EQ(test_support::OpenDescriptorCount(), openBefore + 1);
  log.Close();
  EXPECT_EQ(test_support::OpenDescriptorCount(), openBefore);
}

// A news file that cannot be opened read-write ends the run with the report
// at the caller's place, before anything else happens.
TEST_F(NewsLogTest, NewsFileThatIsADirectoryCannotBeOpened) {
  ScratchDir dir;
  ASSERT_TRUE(std::filesystem::create_directory("lognow.txt"));
  const auto where = std::source_location::current();
  NewsLog log;
  EXPECT_THAT([&] { log.OpenForAppend(where); }, FailsWith("Path/File access error", FailureAddress(where)));
  EXPECT_EQ(DirectoryBytes(), (Files{{"lognow.txt", "<dir>"}}));
}

#ifndef _WIN32
// (A child that gives up its rights: POSIX only; on Windows the programs'
// tests run as nobody under Wine.)
TEST_F(NewsLogTest, ReadOnlyNewsFileCannotBeOpened) {
  ScratchDir dir;
  ASSERT_EQ(::chmod(".", 0777), 0);
  SetFileBytes("lognow.txt", "Old\x1A", 0444);
  const auto where = std::source_location::current();
  const test_support::ChildResult child = test_support::RunInChild([&]() -> std::string {
    // Root opens any file; a read-only one refuses only other users.
    if (!test_support::DropToUnprivilegedUser()) return "<could not drop privileges>";
    if (::access(".", W_OK | X_OK) != 0) return "<cannot reach>";
    NewsLog log;
    return Described(FailureOf([&] { log.OpenForAppend(where); }));
  });
  if (child.text == "<cannot reach>") {
    SKIP_CASE("the unprivileged user cannot reach the scratch directory " + dir.path());
  }
  EXPECT_TRUE(child.exitedNormally);
  EXPECT_EQ(child.text, Described("Path/File access error", where));
  EXPECT_EQ(FileBytes("lognow.txt"), "Old\x1A");
}
#endif

// Between the opening and the entry another program may write the file:
// the entry goes where the file's state at the write says, and nothing of
// the other program's is overwritten.
TEST_F(NewsLogTest, WritePositionIsFoundAgainForTheEntry) {
  struct Case {
    const char* name;
    std::string before;
    std::function<void()> meanwhile;
    std::string after;
  };
  const Case cases[] = {
      {"a line appended", "Old\r\n", [] { AppendThroughAnotherDescriptor("Game line\r\n"); },
       "Old\r\nGame line\r\n" + Entry("Hello")},
      {"a mark appended", "Old\r\n", [] { AppendThroughAnotherDescriptor("More\x1A"); },
       "Old\r\nMore\r\n" + Entry("Hello")},
#ifndef _WIN32
      {"another run posted over the mark", "Old\x1A",
       [] {
         const std::string other = Entry("Other");
         const int fd = ::open(kNewsLogFileName, O_WRONLY | O_CLOEXEC);
         EXPECT_EQ(::pwrite(fd, other.data(), other.size(), 3), static_cast<ssize_t>(other.size()));
         ::close(fd);
       },
       "Old" + Entry("Other") + Entry("Hello")},
#endif
      {"the game began a new day's file", "Old news of yesterday\r\n\x1A",
       [] { SetFileBytes(kNewsLogFileName, "New day\r\n"); }, "New day\r\n" + Entry("Hello")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    SetFileBytes("lognow.txt", c.before);
    NewsLog log;
    log.OpenForAppend();
    c.meanwhile();
    log.AppendEntry("Hello");
    log.Close();
    EXPECT_EQ(DirectoryBytes(), (Files{{"lognow.txt", c.after}}));
  }
}

#ifndef _WIN32
// From here on the other programs' locks and the small disks are made the
// POSIX way (a forked child's fcntl lock, a tmpfs in a mount namespace);
// on Windows the programs' tests under Wine meet both.

// The pauses of the wait for another program's lock, noted, and what
// happens at each: the other program may give its lock back.
struct LockWait {
  std::vector<std::int64_t> pauses;
  std::function<void(std::size_t index)> atPause = nullptr;
  NewsLog::Pause Pause() {
    return [this](std::int64_t micros) {
      pauses.push_back(micros);
      if (atPause) atPause(pauses.size());
    };
  }
  std::int64_t Total() const { return std::accumulate(pauses.begin(), pauses.end(), std::int64_t{0}); }
};

TEST_F(NewsLogTest, AnEntryWaitsForAnotherProgramsLock) {
  ScratchDir dir;
  SetFileBytes("lognow.txt", "Old\r\n");
  test_support::LockHeldElsewhere other("lognow.txt");
  ASSERT_TRUE(other.held());
  LockWait wait;
  wait.atPause = [&](std::size_t index) {
    // Meanwhile the other program writes and then lets go.
    if (index == 3) {
      AppendThroughAnotherDescriptor("Game line\r\n");
      other.Release();
    }
  };
  NewsLog log(wait.Pause());
  log.OpenForAppend();
  log.AppendEntry("Hello");
  EXPECT_EQ(wait.pauses, std::vector<std::int64_t>(3, NewsLog::kLockRetryMicros));
  // Given back with the write, before the run ends.
  EXPECT_EQ(test_support::LockStateSeenElsewhere("lognow.txt"), "free");
  log.Close();
  EXPECT_EQ(FileBytes("lognow.txt"), "Old\r\nGame line\r\n" + Entry("Hello"));
}

TEST_F(NewsLogTest, ALockHeldForLongerThanTheWaitEndsTheRunWithNothingWritten) {
  const std::string before = "Old news\r\n\x1A";
  for (const auto kind : {test_support::LockHeldElsewhere::Kind::kClassic,
                          test_support::LockHeldElsewhere::Kind::kOpenFileDescription}) {
    ScratchDir dir;
    SetFileBytes("lognow.txt", before);
    test_support::LockHeldElsewhere other("lognow.txt", F_WRLCK, kind);
    ASSERT_TRUE(other.held());
    LockWait wait;
    const int openBefore = test_support::OpenDescriptorCount();
    const auto where = std::source_location::current();
    {
      NewsLog log(wait.Pause());
      log.OpenForAppend(where);
      EXPECT_THAT([&] { log.AppendEntry("Hello", where); },
                  FailsWith("Permission denied", FailureAddress(where)));
    }
    // About two seconds in short pauses.
    EXPECT_GE(wait.Total(), 1'900'000);
    EXPECT_LE(wait.Total(), 2'100'000);
    EXPECT_GE(wait.pauses.size(), 20u);
    EXPECT_EQ(test_support::OpenDescriptorCount(), openBefore);
    EXPECT_EQ(FileBytes("lognow.txt"), before);
  }
}

// A pause that ends the program (Ctrl+C, a hang-up) ends it with nothing
// written and nothing left open.
TEST_F(NewsLogTest, APauseThatEndsTheProgramLeavesTheFileAsItWas) {
  ScratchDir dir;
  SetFileBytes("lognow.txt", "Old\r\n");
  test_support::LockHeldElsewhere other("lognow.txt");
  ASSERT_TRUE(other.held());
  const int openBefore = test_support::OpenDescriptorCount();
  LockWait wait;
  wait.atPause = [](std::size_t) { throw ProgramExit{}; };
  {
    NewsLog log(wait.Pause());
    log.OpenForAppend();
    EXPECT_THROW(log.AppendEntry("Hello"), ProgramExit);
  }
  EXPECT_EQ(wait.pauses.size(), 1u);
  EXPECT_EQ(test_support::OpenDescriptorCount(), openBefore);
  other.Release();
  EXPECT_EQ(FileBytes("lognow.txt"), "Old\r\n");
}

// Only an entry needs the lock: a run without a hit never waits.
TEST_F(NewsLogTest, OpeningAndClosingTakeNoLock) {
  ScratchDir dir;
  SetFileBytes("lognow.txt", "Old\r\n");
  test_support::LockHeldElsewhere other("lognow.txt");
  ASSERT_TRUE(other.held());
  LockWait wait;
  NewsLog log(wait.Pause());
  log.OpenForAppend();
  log.Close();
  EXPECT_TRUE(wait.pauses.empty());
  EXPECT_EQ(FileBytes("lognow.txt"), "Old\r\n");
}

// Cases on a tiny file system of one 4 KiB page, mounted in a private mount
// namespace of a forked child so that nothing outside it sees the mount.
struct SmallDiskCase {
  const char* name;
  const char* mountOptions;
  Files before;  // on the small disk
  std::string message;
  const char* failure;
  // What another program appends to the news file after it was opened.
  std::string meanwhile = "";
};

// What the child saw on the small disk, handed back as one text: the fields
// end in NUL bytes, which only the news file's own bytes may hold.
struct SmallDiskOutcome {
  std::string report;
  std::string listing;  // "name=size;" for each file
  std::string lognow;   // the news file's bytes, or "<none>"
  bool allClosed = false;
};

std::string Pack(const SmallDiskOutcome& o) {
  return o.report + '\0' + o.listing + '\0' + o.lognow + '\0' + (o.allClosed ? "closed" : "left open");
}

std::optional<SmallDiskOutcome> Unpack(const std::string& text) {
  const std::size_t first = text.find('\0');
  const std::size_t second = first == std::string::npos ? first : text.find('\0', first + 1);
  const std::size_t last = text.rfind('\0');
  if (second == std::string::npos || last == second) return std::nullopt;
  return SmallDiskOutcome{text.substr(0, first), text.substr(first + 1, second - first - 1),
                          text.substr(second + 1, last - second - 1), text.substr(last + 1) == "closed"};
}

std::string Listing(const Files& files) {
  std::string listing;
  for (const auto& [name, bytes] : files) listing += name + "=" + std::to_string(bytes.size()) + ";";
  return listing;
}

TEST_F(NewsLogTest, FailedEntryLeavesTheNewsFileAsItWas) {
  const std::string filler(4096, 'f');
  const SmallDiskCase cases[] = {
      // The entry runs over the mark and fills the page: the mark comes back.
      {"over the mark", "size=4k", {{"lognow.txt", std::string(4090, 'o') + "\x1A"}}, "Hello", "Disk full"},
      // The entry grows the file past the page: the growth is cut off.
      {"at the end", "size=4k", {{"lognow.txt", std::string(4050, 'o')}}, "Hello", "Disk full"},
      // Not one byte fits.
      {"on a full page", "size=4k", {{"lognow.txt", std::string(4096, 'o')}}, "Hello", "Disk full"},
      // Another file fills the disk; the news file is empty.
      {"beside a full disk", "size=4k", {{"big", filler}, {"lognow.txt", ""}}, "Hi", "Disk full"},
      // No room for another directory entry: the news file cannot be made.
      {"no free entry", "size=4k,nr_inodes=1", {}, "Hi", "Too many files"},
      // The game's line that came after the news file was opened stays.
      {"at the end, behind a line appended meanwhile",
       "size=4k",
       {{"lognow.txt", std::string(4000, 'o')}},
       "Hello",
       "Disk full",
       "A line of the game's\r\n"},
  };
  for (const SmallDiskCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const auto where = std::source_location::current();
    const test_support::ChildResult result = test_support::RunOnSmallTmpfs(c.mountOptions, [&] {
      for (const auto& [name, bytes] : c.before) SetFileBytes(name, bytes);
      const int openBefore = test_support::OpenDescriptorCount();
      SmallDiskOutcome outcome;
      {
        NewsLog log;
        outcome.report = Described(FailureOf([&] {
          log.OpenForAppend(where);
          if (!c.meanwhile.empty()) AppendThroughAnotherDescriptor(c.meanwhile);
          log.AppendEntry(c.message, where);
        }));
      }
      outcome.allClosed = test_support::OpenDescriptorCount() == openBefore;
      Files after = DirectoryBytes();
      outcome.listing = Listing(after);
      outcome.lognow = after.count("lognow.txt") ? after["lognow.txt"] : "<none>";
      return Pack(outcome);
    });
    if (result.text.starts_with("<skip: ")) SKIP_CASE(result.text);
    const std::optional<SmallDiskOutcome> outcome = Unpack(result.text);
    ASSERT_TRUE(outcome.has_value()) << "could not set up the small disk: " << result.text;
    EXPECT_TRUE(outcome->allClosed) << "a file was left open";
    EXPECT_EQ(outcome->report, Described(c.failure, where));
    Files expectedFiles = c.before;
    if (!c.meanwhile.empty()) expectedFiles["lognow.txt"] += c.meanwhile;
    EXPECT_EQ(outcome->listing, Listing(expectedFiles));
    const auto it = c.before.find("lognow.txt");
    EXPECT_EQ(outcome->lognow, it != c.before.end() ? it->second + c.meanwhile : "<none>")
        << "byte for byte as before";
  }
}

#endif

}  // namespace
