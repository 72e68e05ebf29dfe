#include "common/files/record_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <variant>

#include "common/files/fatal_error.h"
#include "tests/support/failures.h"
#include "tests/support/file_bytes.h"
#include "tests/support/records.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/skip.h"
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>

#include "tests/support/child_process.h"
#include "tests/support/held_files.h"
#include "tests/support/small_disk.h"
#include "tests/support/unprivileged.h"
#endif

namespace {

using namespace test_support;
using namespace std::string_literals;

class RecordFileTest : public ::testing::Test {
 protected:
  ScratchDir dir_;
};

// Writes put only their value's bytes into the file.

TEST_F(RecordFileTest, WritesPutOnlyTheValuesBytesIntoTheFile) {
  const std::string text126(126, 'a');
  const std::string z300(300, 'z');
  const struct {
    const char* what;
    std::string before;
    int record;
    std::variant<std::string, float> value;
    std::string after;
  } cases[] = {
      {"Hi as record 1 of an empty file", "", 1, "Hi"s, "\x02\x00Hi"s},
      {"Hi as record 3 of an empty file: 256 bytes of gap", "", 3, "Hi"s,
       std::string(256, '\0') + "\x02\x00Hi"s},
      {"a shorter text leaves the old text's tail", "\x05\x00Hello"s, 1, "Hi"s, "\x02\x00Hillo"s},
      {"the empty text is its two length bytes", "", 1, ""s, "\x00\x00"s},
      {"the empty text over a longer one", "\x05\x00Hello"s, 1, ""s, "\x00\x00Hello"s},
      {"126 bytes fill the record", "", 1, text126, "\x7E\x00"s + text126},
      {"a record in the middle of a longer file", z300, 2, text126,
       z300.substr(0, 128) + "\x7E\x00"s + text126 + z300.substr(256)},
      {"text bytes are kept as they are", "", 1, "\x00\xFF\x1A\r\n\x80"s, "\x06\x00\x00\xFF\x1A\r\n\x80"s},
      {"a chance of 10", "", 1, 10.0f, "\x00\x00\x20\x41"s},
      {"a number over a text keeps the rest of the record", "\x05\x00Hello"s, 1, -2.5f,
       "\x00\x00\x20\xC0llo"s},
      {"a number beyond the end of a short file", "abc", 2, 0.5f,
       "abc"s + std::string(125, '\0') + "\x00\x00\x00\x3F"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetFileBytes("KAVRO.DAT", c.before);
    RecordFile file = OpenRecordFile("KAVRO.DAT");
    if (const auto* text = std::get_if<std::string>(&c.value)) {
      file.WriteTextRecord(c.record, *text);
      EXPECT_EQ(Hex(*FileBytes("KAVRO.DAT")), Hex(c.after));
      EXPECT_EQ(file.ReadTextRecord(c.record), *text);
    } else {
      const float number = std::get<float>(c.value);
      file.WriteNumberRecord(c.record, number);
      EXPECT_EQ(Hex(*FileBytes("KAVRO.DAT")), Hex(c.after));
      EXPECT_EQ(file.ReadNumberRecord(c.record), number);
    }
  }
}

// Reads: what lies beyond the end of the file reads as zero bytes.

TEST_F(RecordFileTest, TextReadsTakeMissingBytesAsZero) {
  const std::string gapAndHi = std::string(256, '\0') + "\x02\x00Hi"s;
  const struct {
    const char* what;
    std::string file;
    int record;
    std::string text;
  } cases[] = {
      {"an empty file, record 1", "", 1, ""},
      {"an empty file, record 7", "", 7, ""},
      {"a record that is there", "\x02\x00Hi"s, 1, "Hi"},
      {"a record wholly beyond the end", "\x02\x00Hi"s, 2, ""},
      {"the record after a gap", gapAndHi, 3, "Hi"},
      {"a record in the zero gap", gapAndHi, 1, ""},
      {"a record beyond the end after a gap", gapAndHi, 4, ""},
      {"a length of 0 whose second byte the file lacks", "\x00"s, 1, ""},
      {"a text that ends the file", "\x05\x00Hello"s, 1, "Hello"},
      {"the tail of an older text is not read", "\x02\x00Hillo"s, 1, "Hi"},
      {"126 bytes, the longest", "\x7E\x00"s + std::string(126, 'q'), 1, std::string(126, 'q')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetFileBytes("KAVRO.DAT", c.file);
    RecordFile file = OpenRecordFile("KAVRO.DAT");
    EXPECT_EQ(Hex(file.ReadTextRecord(c.record)), Hex(c.text));
    EXPECT_EQ(*FileBytes("KAVRO.DAT"), c.file) << "a read changed the file";
  }
}

TEST_F(RecordFileTest, NumberReadsTakeMissingBytesAsZero) {
  const struct {
    const char* what;
    std::string file;
    int record;
    std::uint32_t bits;
  } cases[] = {
      {"an empty file", "", 1, 0},
      {"a chance of 10", "\x00\x00\x20\x41"s, 1, 0x41200000},
      {"a value cut short by the end of the file", "\x00\x00\x20"s, 1, 0x00200000},
      {"record 2 of a longer file", std::string(128, 'x') + "\x00\x00\xC0\x7F"s, 2, 0x7FC00000},
      {"a record beyond the end", "\x00\x00\x20\x41"s, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetFileBytes("Kavro3.dat", c.file);
    RecordFile file = OpenRecordFile("Kavro3.dat");
    EXPECT_EQ(std::bit_cast<std::uint32_t>(file.ReadNumberRecord(c.record)), c.bits);
  }
}

// A text that the end of its file cuts short (a half-copied file) is a
// damaged record, not a text with zero bytes for what is missing: it is
// never posted, and the diagnostic line says what was found.
TEST_F(RecordFileTest, ATextCutShortByTheEndOfItsFileIsDamaged) {
  const struct {
    const char* what;
    std::string file;
    int record;
    std::string rule;
  } cases[] = {
      {"nine bytes of a hundred", "\x64\x00TRUNCATED"s, 1,
       "record 1 gives a length of 100, but the file ends after 9 of its bytes: a record cut short"},
      {"one byte short", "\x05\x00Hell"s, 1,
       "record 1 gives a length of 5, but the file ends after 4 of its bytes: a record cut short"},
      {"a length whose second byte the file lacks", "\x05"s, 1,
       "record 1 gives a length of 5, but the file ends after 0 of its bytes: a record cut short"},
      {"record 3", std::string(256, 'x') + "\x03\x00H"s, 3,
       "record 3 gives a length of 3, but the file ends after 1 of its bytes: a record cut short"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetFileBytes("KAVRO.DAT", c.file);
    RecordFile file = OpenRecordFile("KAVRO.DAT");
    const std::optional<Failure> failure = FailureOf([&] { file.ReadTextRecord(c.record); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->message, "Bad record length");
    EXPECT_EQ(failure->cause.file, "KAVRO.DAT");
    EXPECT_EQ(failure->cause.rule, c.rule);
    EXPECT_EQ(*FileBytes("KAVRO.DAT"), c.file);
  }
}

// Lengths above 126

TEST_F(RecordFileTest, ADamagedLengthEndsTheProgramAndWritesNothing) {
  const struct {
    std::string file;
    int record;
  } cases[] = {
      {"\x7F\x00"s + std::string(127, 'x'), 1}, {"\x80\x00"s, 1}, {"\x00\x01"s, 1}, {"\xFF\xFF"s, 1},
      {std::string(128, 'x') + "\x7F\x00"s, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.file.substr(0, 2)) + " in record " + std::to_string(c.record));
    SetFileBytes("KAVRO.DAT", c.file);
    RecordFile file = OpenRecordFile("KAVRO.DAT");
    EXPECT_THAT([&] { file.ReadTextRecord(c.record); }, FailsWith("Bad record length"));
    EXPECT_EQ(*FileBytes("KAVRO.DAT"), c.file);
  }
}

TEST_F(RecordFileTest, ATextAbove126BytesIsRefusedAndTheRecordKeepsItsBytes) {
  const std::string record1 = "\x05\x00Hello"s + std::string(121, '.');
  for (const std::string& before : {""s, record1, record1 + "\x03\x00old"s}) {
    for (std::size_t length : {127u, 128u, 255u}) {
      SCOPED_TRACE(std::to_string(length) + " bytes over a file of " + std::to_string(before.size()));
      SetFileBytes("KAVRO.DAT", before);
      RecordFile file = OpenRecordFile("KAVRO.DAT");
      const std::string text(length, 'L');
      EXPECT_THAT([&] { file.WriteTextRecord(2, text); }, FailsWith("Bad record length"));
      EXPECT_EQ(Hex(*FileBytes("KAVRO.DAT")), Hex(before));
    }
  }
}

// Straight to the file: what one handle writes, another sees at once.

TEST_F(RecordFileTest, NothingIsCachedBetweenHandles) {
  RecordFile writer = OpenRecordFile("KAVRO.DAT");
  RecordFile reader = OpenRecordFile("KAVRO.DAT");
  EXPECT_EQ(reader.ReadTextRecord(2), "");
  writer.WriteTextRecord(2, "first");
  EXPECT_EQ(reader.ReadTextRecord(2), "first");
  SetFileBytes("KAVRO.DAT", std::string(128, '\0') + "\x06\x00second"s);
  EXPECT_EQ(writer.ReadTextRecord(2), "second");
}

// Opening

TEST_F(RecordFileTest, AMissingFileIsCreatedEmptyAndAnExistingOneKept) {
  {
    RecordFile file = OpenRecordFile("Kavro2.Dat");
    EXPECT_EQ(FileBytes("Kavro2.Dat"), "");
    struct stat info;
    ASSERT_EQ(::stat("Kavro2.Dat", &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
  }
  SetFileBytes("Kavro2.Dat", "\x07\x00JUICY!!"s);
  RecordFile again = OpenRecordFile("Kavro2.Dat");
  EXPECT_EQ(again.ReadTextRecord(1), "JUICY!!");
  EXPECT_EQ(FileBytes("Kavro2.Dat"), "\x07\x00JUICY!!"s);
}

#ifndef _WIN32
// The faults from here to the address are made the POSIX way (a child that
// gives up its rights, resource limits, a lease, a small tmpfs); the
// Windows file layer's own are in windows/ and in the programs' tests
// under Wine.

// File modes that the superuser would ignore; the work runs in a child that
// has given up those rights.
TEST_F(RecordFileTest, FilesThatRefuseAModeOpenInTheNextOne) {
  const struct {
    const char* what;
    mode_t fileMode;
    mode_t dirMode;
    bool fileExists;
    std::string expected;
  } cases[] = {
      {"read-only: reads work, a write is refused", 0444, 0777, true,
       "read=Hi|Path/File access error|file=02 00 48 69"},
      {"write-only: a write works, a read is refused", 0222, 0777, true,
       "wrote|Path/File access error|file=02 00 4F 4B"},
      {"no access at all: the open fails", 0000, 0777, true, "Path/File access error|file=02 00 48 69"},
      {"a directory that takes no new file", 0, 0555, false, "Path/File access error|file=<none>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.fileExists) {
      SetFileBytes("KAVRO.DAT", "\x02\x00Hi"s);
      ASSERT_EQ(::chmod("KAVRO.DAT", c.fileMode), 0);
    }
    ASSERT_EQ(::chmod(".", c.dirMode), 0);
    const ChildResult child = RunInChild([&] {
      if (!DropToUnprivilegedUser()) return std::string("<could not drop privileges>");
      std::string log;
      log += FailureMessageOf([&] {
        RecordFile file = OpenRecordFile("KAVRO.DAT");
        if (c.fileMode == 0444) {
          log += "read=" + file.ReadTextRecord(1) + "|";
          file.WriteTextRecord(1, "NO");
        } else {
          file.WriteTextRecord(1, "OK");
          log += "wrote|";
          file.ReadTextRecord(1);
        }
      });
      return log;
    });
    ::chmod(".", 0777);
    // Readable again, whoever runs the test.
    ::chmod("KAVRO.DAT", 0644);
    const auto bytes = FileBytes("KAVRO.DAT");
    ::unlink("KAVRO.DAT");
    EXPECT_EQ(child.text + "|file=" + (bytes ? Hex(*bytes) : "<none>"), c.expected);
  }
}

TEST_F(RecordFileTest, NoFreeFileHandleIsAnAccessError) {
  const ChildResult child = RunInChild([] {
    return FailureMessageOf([] {
      // No descriptor above the ones in use is left.
      const int next = ::dup(STDOUT_FILENO);
      ::close(next);
      const rlim_t limit = static_cast<rlim_t>(next);
      const rlimit handles{limit, limit};
      if (::setrlimit(RLIMIT_NOFILE, &handles) != 0) return;
      OpenRecordFile("KAVRO.DAT");
    });
  });
  EXPECT_EQ(child.text, "Path/File access error");
}

TEST_F(RecordFileTest, ADirectoryOfTheNameIsNoFile) {
  ASSERT_EQ(::mkdir("KAVRO.DAT", 0777), 0);
  EXPECT_THAT([] { OpenRecordFile("KAVRO.DAT"); }, FailsWith("Path/File access error"));
  EXPECT_EQ(DirectoryBytes(), (std::map<std::string, std::string>{{"KAVRO.DAT", "<dir>"}}));
}

// A file that another program holds under an exclusive lease cannot be
// opened in any mode: the sharing refusal of this system.
TEST_F(RecordFileTest, AFileHeldByAnotherProgramIsPermissionDenied) {
  SetFileBytes("KAVRO.DAT", "\x02\x00Hi"s);
  ChildResult child;
  {
    const Lease held("KAVRO.DAT", true);
    if (!held.why().empty()) SKIP_CASE(held.why());
    child = RunInChild([] { return FailureMessageOf([] { OpenRecordFile("KAVRO.DAT"); }); });
  }
  EXPECT_EQ(child.text, "Permission denied");
  EXPECT_EQ(FileBytes("KAVRO.DAT"), "\x02\x00Hi"s);
}

// Full file systems

TEST_F(RecordFileTest, AFullFileTableIsTooManyFiles) {
  const ChildResult child = RunOnSmallTmpfs("size=64k,nr_inodes=6", [] {
    SetFileBytes("KAVRO.DAT", "");
    FillFileTable();
    const std::string report = FailureMessageOf([] { OpenRecordFile("Kavro4.dat"); });
    return report + "|exists=" + (FileBytes("Kavro4.dat") ? "yes" : "no");
  });
  if (child.text.starts_with("<skip: ")) SKIP_CASE(child.text);
  EXPECT_EQ(child.text, "Too many files|exists=no");
}

TEST_F(RecordFileTest, AWriteToAFullDiskIsDiskFullAndLeavesTheFileAsItWas) {
  const ChildResult child = RunOnSmallTmpfs("size=16k", [] {
    SetFileBytes("KAVRO.DAT", "");
    SetFileBytes("Kavro3.dat", "\x00\x00\x20\x41"s);
    RecordFile messages = OpenRecordFile("KAVRO.DAT");
    RecordFile chance = OpenRecordFile("Kavro3.dat");
    FillUp();
    // Bytes that the file already holds still take a new value...
    chance.WriteNumberRecord(1, 2.5f);
    std::string log = "chance=" + Hex(*FileBytes("Kavro3.dat")) + "|";
    // ...but a new record needs space that is not there.
    log += FailureMessageOf([&] { messages.WriteTextRecord(3, "Hi"); });
    return log + "|messages=" + Hex(*FileBytes("KAVRO.DAT")) + "|";
  });
  if (child.text.starts_with("<skip: ")) SKIP_CASE(child.text);
  EXPECT_EQ(child.text, "chance=00 00 20 40|Disk full|messages=|");
}

// The file size limit tears a write part-way, as a disk that fills up in
// the middle of a record does; the record is put back as it was.
TEST_F(RecordFileTest, ATornWriteIsUndoneBeforeTheFailure) {
  const std::string before = "\x05\x00Hello"s + std::string(121, '.') + "\x05\x00World"s;
  SetFileBytes("KAVRO.DAT", before);
  const ChildResult child = RunInChild([] {
    ::signal(SIGXFSZ, SIG_IGN);
    RecordFile file = OpenRecordFile("KAVRO.DAT");
    const rlimit size{137, 137};  // two bytes beyond the current end
    if (::setrlimit(RLIMIT_FSIZE, &size) != 0) return std::string("<no limit>");
    std::string log = FailureMessageOf([&] { file.WriteTextRecord(2, "Hi there"); });
    // The same write without the undo really tears the record.
    const int fd = ::open("KAVRO.DAT", O_RDWR | O_CLOEXEC);
    const std::string after = *FileBytes("KAVRO.DAT");
    const ssize_t stored = ::pwrite(fd, "\x08\x00Hi there", 10, 128);
    ::ftruncate(fd, static_cast<off_t>(after.size()));
    ::pwrite(fd, after.data() + 128, after.size() - 128, 128);
    ::close(fd);
    return log + "|" + Hex(after) + "|raw write stored " + std::to_string(stored) + " of 10";
  });
  EXPECT_EQ(child.text, "Disk full|" + Hex(before) + "|raw write stored 9 of 10");
  EXPECT_EQ(Hex(*FileBytes("KAVRO.DAT")), Hex(before));
}
#endif

// The failure report's address

TEST_F(RecordFileTest, TheAddressNamesTheCallingLineAndTheStep) {
  SetFileBytes("KAVRO.DAT", "");
  SetFileBytes("Kavro4.dat", "");
  RecordFile messages = OpenRecordFile("KAVRO.DAT");
  RecordFile name = OpenRecordFile("Kavro4.dat");
  const std::string tooLong(127, 'x');
  unsigned line = 0;
  // Every call below fails from one and the same line.
  // The line noted and the failing call must share one line.
  // clang-format off
  const auto fail = [&](RecordFile& file, int n) {
    return FailureOf([&] { line = std::source_location::current().line(); file.WriteTextRecord(n, tooLong); }).value_or(Failure{}).address;
  };
  // clang-format on
  const std::string first = fail(messages, 1);
  char offset[8];
  std::snprintf(offset, sizeof offset, "%04X", line);
  ASSERT_EQ(first.size(), 9u);
  EXPECT_EQ(first.substr(4), ":"s + offset);
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_NE(std::string_view(i == 4 ? ":" : "0123456789ABCDEF").find(first[i]), std::string_view::npos)
        << first;
  }
  EXPECT_EQ(fail(messages, 1), first) << "the same failure, the same address";
  EXPECT_NE(fail(messages, 2), first) << "another record is another step";
  EXPECT_NE(fail(name, 1), first) << "another file is another step";
  EXPECT_EQ(fail(name, 1).substr(4), first.substr(4)) << "the same calling line";
}

}  // namespace
