#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>

#include "common/files/durable_writes.h"
#include "tests/support/child_process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/skip.h"
#include "tests/support/small_disk.h"

namespace {

using namespace test_support;
using namespace std::string_literals;

// The writes on a descriptor of this system's, as errno and where the
// bytes landed.
int Code(const Status& status) { return status ? status->code : 0; }

int WriteWholeOrRestore(int fd, off_t offset, std::string_view bytes) {
  return Code(::WriteWholeOrRestore(SystemFiles(), fd, offset, bytes));
}

struct Landed {
  off_t at = 0;
  std::size_t count = 0;
};

int Outcome(const Wrote& wrote, Landed& landed) {
  landed = {static_cast<off_t>(wrote.at), wrote.count};
  return Code(wrote.error);
}

int WriteWholeAt(int fd, off_t offset, std::string_view bytes, Landed& landed) {
  return Outcome(::WriteWholeAt(SystemFiles(), fd, offset, bytes), landed);
}

int AppendWhole(int fd, std::string_view bytes, Landed& landed) {
  return Outcome(::AppendWhole(SystemFiles(), fd, bytes), landed);
}

void TakeBackTornTail(int fd, off_t length, off_t end) { ::TakeBackTornTail(SystemFiles(), fd, length, end); }

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 26);
  return bytes;
}

// "" while SIGXFSZ has its default action, else what it has.
std::string SignalAfterwards() {
  struct sigaction now {};
  if (::sigaction(SIGXFSZ, nullptr, &now) != 0) return " <unknown>";
  return now.sa_handler == SIG_DFL ? "" : " <SIGXFSZ not back to its default>";
}

int WriteToFile(const std::string& name, off_t offset, std::string_view bytes, int mode = O_RDWR) {
  const int fd = ::open(name.c_str(), mode | O_CLOEXEC);
  const int result = WriteWholeOrRestore(fd, offset, bytes);
  ::close(fd);
  return result;
}

TEST(WriteWholeOrRestore, AWholeWritePutsExactlyItsBytes) {
  ScratchDir dir;
  const struct {
    const char* what;
    std::string before;
    off_t offset;
    std::string bytes;
    std::string after;
  } cases[] = {
      {"into an empty file", "", 0, "\x02\x00Hi"s, "\x02\x00Hi"s},
      {"over the middle", "0123456789", 3, "ab", "012ab56789"},
      {"across the end", "0123", 2, "abcd", "01abcd"},
      {"beyond the end, leaving a gap", "01", 4, "ab", "01\0\0ab"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetFileBytes("f", c.before);
    EXPECT_EQ(WriteToFile("f", c.offset, c.bytes), 0);
    EXPECT_EQ(Hex(*FileBytes("f")), Hex(c.after));
  }
}

TEST(WriteWholeOrRestore, ARefusedWriteChangesNothing) {
  ScratchDir dir;
  SetFileBytes("f", "0123");
  EXPECT_EQ(WriteToFile("f", 2, "abcd", O_RDONLY), EBADF);
  EXPECT_EQ(FileBytes("f"), "0123");
}

// The file size limit stops a write part-way, as a disk that fills up does;
// the reason is the limit's (EFBIG) whether the write stops short or is
// refused whole. SIGXFSZ, which the limit raises, does not end the program
// (the child): it is ignored while the write lasts, and afterwards has its
// default action back.
TEST(WriteWholeOrRestore, AWriteStoppedPartWayIsUndone) {
  ScratchDir dir;
  const struct {
    const char* what;
    std::size_t before;
    off_t offset;
    std::size_t size;
    rlim_t limit;
    int result;
  } cases[] = {
      {"growing the file", 10, 10, 10, 15, EFBIG},
      {"over old bytes and beyond", 10, 5, 10, 12, EFBIG},
      {"after a gap", 0, 100, 8, 104, EFBIG},
      {"wholly beyond the limit", 10, 20, 4, 15, EFBIG},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = Pattern(c.before);
    SetFileBytes("f", before);
    const ChildResult child = RunInChild([&] {
      const rlimit size{c.limit, c.limit};
      if (::setrlimit(RLIMIT_FSIZE, &size) != 0) return std::string("<no limit>");
      return std::to_string(WriteToFile("f", c.offset, std::string(c.size, 'N'))) + SignalAfterwards();
    });
    EXPECT_EQ(child.text, std::to_string(c.result));
    EXPECT_TRUE(child.exitedNormally);
    EXPECT_EQ(Hex(*FileBytes("f")), Hex(before));
  }
}

// A full tmpfs: the part of a write that falls in the file's last page is
// stored, the part that needs a new page is not.
TEST(WriteWholeOrRestore, AWriteTornByAFullDiskIsUndone) {
  ScratchDir dir;
  const ChildResult child = RunOnSmallTmpfs("size=16k", [] {
    const std::string before = Pattern(4090);
    SetFileBytes("f", before);
    SetFileBytes("g", before);
    FillUp();
    std::string log;
    for (off_t offset : {off_t{4000}, off_t{4090}}) {
      log += std::to_string(offset) + ": " +
             (WriteToFile("f", offset, std::string(128, 'N')) == ENOSPC ? "full" : "?");
      log += *FileBytes("f") == before ? ", as before; " : ", changed; ";
      // Without the undo the same write leaves part of itself behind.
      const int fd = ::open("g", O_RDWR | O_CLOEXEC);
      log += "raw stores " + std::to_string(::pwrite(fd, std::string(128, 'N').data(), 128, offset)) + ". ";
      ::ftruncate(fd, 4090);
      ::pwrite(fd, before.data(), before.size(), 0);
      ::close(fd);
    }
    return log;
  });
  if (child.text.starts_with("<skip: ")) SKIP_CASE(child.text);
  EXPECT_EQ(child.text, "4000: full, as before; raw stores 96. 4090: full, as before; raw stores 6. ");
}

// Append mode: the bytes land at the end as it is at the write, behind
// what another descriptor appended after this one's file was looked at,
// and the descriptor keeps its flags.
TEST(AppendWhole, BytesLandBehindWhatAnotherWriterAppended) {
  ScratchDir dir;
  SetFileBytes("f", "old\r\n");
  const int fd = ::open("f", O_RDWR | O_CLOEXEC);
  const int flagsBefore = ::fcntl(fd, F_GETFL);
  const int other = ::open("f", O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_EQ(::write(other, "theirs\r\n", 8), 8);
  Landed landed;
  EXPECT_EQ(AppendWhole(fd, "ours\r\n", landed), 0);
  ASSERT_EQ(::write(other, "more\r\n", 6), 6);
  EXPECT_EQ(::fcntl(fd, F_GETFL), flagsBefore) << "append mode left on";
  ::close(other);
  ::close(fd);
  EXPECT_EQ(FileBytes("f"), "old\r\ntheirs\r\nours\r\nmore\r\n");
  EXPECT_EQ(landed.at, 13);
  EXPECT_EQ(landed.count, 6u);
}

// The news entry's writes, at an offset (over an end-of-file mark) or
// appended: where the file size limit lies short of their end, or the disk
// has no room for them, they are refused before any byte is written, so
// that nothing has to be taken back (which could take another program's
// lines with it). SIGXFSZ does not end the program (the child).
TEST(NewsWrites, AWriteWithoutRoomIsRefusedWhole) {
  ScratchDir dir;
  const struct {
    const char* what;
    std::size_t before;
    off_t offset;  // -1: appended
    std::size_t size;
    rlim_t limit;
  } cases[] = {
      {"appended, part of it fits", 10, -1, 10, 15},
      {"appended into an empty file", 0, -1, 10, 4},
      {"appended, none of it fits", 10, -1, 4, 10},
      {"over the end, part of it fits", 10, 9, 10, 15},
      {"at the limit", 10, 10, 4, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = Pattern(c.before);
    SetFileBytes("f", before);
    const ChildResult child = RunInChild([&] {
      const rlimit size{c.limit, c.limit};
      if (::setrlimit(RLIMIT_FSIZE, &size) != 0) return std::string("<no limit>");
      const int fd = ::open("f", O_RDWR | O_CLOEXEC);
      Landed landed{1, 1};
      const std::string bytes(c.size, 'N');
      const int result =
          c.offset < 0 ? AppendWhole(fd, bytes, landed) : WriteWholeAt(fd, c.offset, bytes, landed);
      ::close(fd);
      return std::to_string(result) + " " + std::to_string(landed.count) + SignalAfterwards();
    });
    EXPECT_EQ(child.text, std::to_string(EFBIG) + " 0");
    EXPECT_TRUE(child.exitedNormally);
    EXPECT_EQ(Hex(*FileBytes("f")), Hex(before));
  }
}

// A full tmpfs: the room an entry needs beyond the file's last page is
// taken before it is written, and refused, so not even the part that
// would fit in that page is stored.
TEST(NewsWrites, AWriteThatAFullDiskWouldTearIsRefusedWhole) {
  ScratchDir dir;
  const ChildResult child = RunOnSmallTmpfs("size=16k", [] {
    const std::string before = Pattern(4090);
    SetFileBytes("f", before);
    FillUp();
    std::string log;
    for (const off_t offset : {off_t{4000}, off_t{4089}, off_t{-1}}) {
      const int fd = ::open("f", O_RDWR | O_CLOEXEC);
      Landed landed;
      const std::string entry(128, 'N');
      const int result =
          offset < 0 ? AppendWhole(fd, entry, landed) : WriteWholeAt(fd, offset, entry, landed);
      ::close(fd);
      log += std::to_string(offset) + ": " + (result == ENOSPC ? "full" : "?") + ", " +
             std::to_string(landed.count) + " landed" +
             (*FileBytes("f") == before ? ", as before; " : ", changed; ");
    }
    return log;
  });
  if (child.text.starts_with("<skip: ")) SKIP_CASE(child.text);
  EXPECT_EQ(
      child.text,
      "4000: full, 0 landed, as before; 4089: full, 0 landed, as before; -1: full, 0 landed, as before; ");
}

// A FIFO has no end to append to; it takes no write at an offset either.
TEST(NewsWrites, AFifoIsRefused) {
  ScratchDir dir;
  ASSERT_EQ(::mkfifo("f", 0666), 0);
  const int fd = ::open("f", O_RDWR | O_NONBLOCK | O_CLOEXEC);
  Landed landed;
  EXPECT_EQ(AppendWhole(fd, "ours", landed), ESPIPE);
  EXPECT_EQ(WriteWholeAt(fd, 0, "ours", landed), ESPIPE);
  EXPECT_EQ(WriteWholeOrRestore(fd, 0, "ours"), ESPIPE);
  char byte;
  EXPECT_EQ(::read(fd, &byte, 1), -1) << "bytes went into the FIFO";
  ::close(fd);
}

// The growth of a torn record is cut off only while the file still ends
// where the torn bytes end.
TEST(TakeBackTornTail, CutsOffOnlyTheTornWritesOwnGrowth) {
  ScratchDir dir;
  const struct {
    const char* what;
    std::string before;
    off_t length;
    off_t end;
    std::string after;
  } cases[] = {
      {"the torn bytes end the file", "old\r\ntorn", 5, 9, "old\r\n"},
      {"another writer appended behind them", "old\r\ntorntheirs\r\n", 5, 9, "old\r\ntorntheirs\r\n"},
      {"the file was cut meanwhile", "ol", 5, 9, "ol"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetFileBytes("f", c.before);
    const int fd = ::open("f", O_RDWR | O_CLOEXEC);
    TakeBackTornTail(fd, c.length, c.end);
    ::close(fd);
    EXPECT_EQ(FileBytes("f"), c.after);
  }
}

}  // namespace
