// The steps of the durable writes against the fake of the system's
// primitives: a record's torn write is put back, a news entry's never is.
// The real systems' full disks and size limits: posix/posix_files_test.cc,
// and the programs under Wine on a small disk.

#include "common/files/durable_writes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/files/path_walk.h"
#include "tests/support/fake_file_system.h"

namespace {

using test_support::FakeFileSystem;
using Calls = std::vector<std::string>;
using namespace std::string_literals;

class DurableWriteStepsTest : public testing::Test {
 protected:
  DurableWriteStepsTest() {
    files_.Directory("/game", "sysop");
    files_.ChangeTo("/game");
  }
  ~DurableWriteStepsTest() override {
    if (file_ == kNoFile) return;
    [[maybe_unused]] const Status closed = files_.Close(file_);
  }
  // The file `name` with these bytes, opened for both.
  FileHandle Open(const std::string& name, const std::string& bytes) {
    files_.File(name, "sysop", bytes);
    const Result<FileHandle> opened = OpenGameFile(files_, name, Access::kReadWrite);
    file_ = opened ? *opened : kNoFile;
    files_.calls.clear();
    return file_;
  }

  FakeFileSystem files_;
  FileHandle file_ = kNoFile;
};

// A record's write that the disk cuts short, or whose sync fails, puts
// back the bytes the file held there and its length.
TEST_F(DurableWriteStepsTest, ATornRecordIsPutBack) {
  const struct {
    const char* what;
    std::size_t room;  // what the disk can still take
    bool syncFails;
    std::int64_t offset;
    Calls calls;
  } cases[] = {
      {"over old bytes and beyond, the disk full", 1, false, 4, {"Write 6 at 4", "Write 4 at 4", "Cut 8"}},
      {"beyond the end, after a gap", 1, false, 12, {"Write 6 at 12"}},
      {"whole, but its sync failed", 100, true, 6, {"Write 6 at 6", "Sync", "Write 2 at 6", "Cut 8"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = std::string("f") + std::to_string(&c - cases);
    const FileHandle file = Open(name, "01234567");
    ASSERT_NE(file, kNoFile);
    files_.room = c.room;
    files_.syncFails = c.syncFails;
    const Status failed = WriteWholeOrRestore(files_, file, c.offset, "NNNNNN");
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->kind, c.syncFails ? OsError::Kind::kOther : OsError::Kind::kDiskFull);
    EXPECT_EQ(files_.Bytes(name), "01234567");
    EXPECT_EQ(files_.calls, c.calls);
    [[maybe_unused]] const Status closed = files_.Close(file);
    file_ = kNoFile;
  }
}

// A write-only handle cannot read what it would put back: the torn bytes
// over old ones stay, but the file's length comes back.
TEST_F(DurableWriteStepsTest, AWriteOnlyHandleStillGetsItsLengthBack) {
  files_.File("f", "sysop", "0123").writeOnly = true;
  const Result<FileHandle> file = OpenGameFile(files_, "f", Access::kWrite);
  ASSERT_TRUE(file);
  file_ = *file;
  files_.room = 1;
  EXPECT_TRUE(WriteWholeOrRestore(files_, file_, 2, "abcd").has_value());
  EXPECT_EQ(files_.Bytes("f"), "01ab");
}

// The news entry's writes take their room first: without it they are
// refused whole, nothing written; what gets past that (a file system
// that reserves nothing) stays, told, and is never cut, nor when only the
// sync failed; whole, they are synced.
TEST_F(DurableWriteStepsTest, ANewsEntryIsNeverTakenBack) {
  const struct {
    const char* what;
    bool append;
    std::size_t room;
    bool roomNotTaken, syncFails;
    std::string after;
    std::size_t landed;
    bool fails;
  } cases[] = {
      {"appended", true, 100, false, false,
       "old\r\n\x1A"
       "entry\r\n",
       7, false},
      {"over the mark", false, 100, false, false, "old\r\nentry\r\n", 7, false},
      {"appended without room", true, 3, false, false, "old\r\n\x1A", 0, true},
      {"over the mark without room", false, 3, false, false, "old\r\n\x1A", 0, true},
      {"appended where no room is taken", true, 3, true, false,
       "old\r\n\x1A"
       "ent",
       3, true},
      {"over the mark where no room is taken", false, 3, true, false, "old\r\nentr", 4, true},
      {"appended, its sync failed", true, 100, false, true,
       "old\r\n\x1A"
       "entry\r\n",
       7, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = std::string("news") + std::to_string(&c - cases);
    const FileHandle file = Open(name, "old\r\n\x1A");
    files_.room = c.room;
    files_.roomNotTaken = c.roomNotTaken;
    files_.syncFails = c.syncFails;
    const Wrote wrote =
        c.append ? AppendWhole(files_, file, "entry\r\n") : WriteWholeAt(files_, file, 5, "entry\r\n");
    EXPECT_EQ(wrote.error.has_value(), c.fails);
    if (!c.fails) {
      EXPECT_EQ(files_.calls.back(), "Sync");
    }
    EXPECT_EQ(wrote.count, c.landed);
    if (wrote.count > 0) {
      EXPECT_EQ(wrote.at, c.append ? 6 : 5);
    }
    EXPECT_EQ(files_.Bytes(name), c.after);
    for (const std::string& call : files_.calls) EXPECT_NE(call.rfind("Cut", 0), 0u) << "news was cut";
    [[maybe_unused]] const Status closed = files_.Close(file);
    file_ = kNoFile;
  }
}

// The growth of a torn record is cut off only while the file still ends
// where the torn bytes end.
TEST_F(DurableWriteStepsTest, OnlyATornRecordsOwnGrowthIsCut) {
  const FileHandle file = Open("f", "old\r\ntorn");
  TakeBackTornTail(files_, file, 5, 8);
  EXPECT_EQ(files_.Bytes("f"), "old\r\ntorn");
  TakeBackTornTail(files_, file, 5, 9);
  EXPECT_EQ(files_.Bytes("f"), "old\r\n");
}

}  // namespace
