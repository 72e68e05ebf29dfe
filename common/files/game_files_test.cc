// What the game's files are opened, made or looked at as, against the fake
// of the system's primitives: the same decisions on every system.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/files/link_judge.h"
#include "common/files/os_errors.h"
#include "common/files/os_file.h"
#include "tests/support/fake_file_system.h"

namespace {

using test_support::FakeFileSystem;
using Calls = std::vector<std::string>;

// The board user's game directory, the current one.
class GameFilesTest : public testing::Test {
 protected:
  GameFilesTest() {
    files_.Directory("/home/bbs/lord", "bbs");
    files_.ChangeTo("/home/bbs/lord");
  }
  // A run as the board's user, in its own directory.
  void AsTheBoardsUser() { files_ = FakeFileSystem("bbs"), Reset(); }
  void Reset() {
    files_.Directory("/home/bbs/lord", "bbs");
    files_.ChangeTo("/home/bbs/lord");
  }

  FakeFileSystem files_;
};

std::string RuleOf(const OpenedFile& opened) {
  return opened.error ? std::string(opened.error->rule) : "<opened>";
}

TEST_F(GameFilesTest, AMissingFileIsMadeEmptyWithItsNameSyncedBeforeItIsUsed) {
  AsTheBoardsUser();
  {
    OpenedFile data = OpenDataFile("KAVRO.DAT", files_);
    ASSERT_FALSE(data.error.has_value()) << data.error->code;
    EXPECT_TRUE(data.made);
    OpenedFile news = OpenNewsFile("lognow.txt", files_);
    ASSERT_FALSE(news.error.has_value()) << news.error->code;
    EXPECT_TRUE(news.made);
    EXPECT_EQ(files_.calls, (Calls{"Create KAVRO.DAT", "SyncNewName", "Create lognow.txt", "SyncNewName"}));
    EXPECT_EQ(files_.OpenHandles(), 2u) << "only the two files are held";
  }
  EXPECT_EQ(files_.OpenHandles(), 0u);
  EXPECT_EQ(files_.Bytes("KAVRO.DAT"), "");
  EXPECT_EQ(files_.OwnerOf("KAVRO.DAT"), "bbs");

  // Opened again, nothing is made.
  files_.calls.clear();
  const OpenedFile again = OpenDataFile("KAVRO.DAT", files_);
  EXPECT_FALSE(again.made);
  EXPECT_EQ(files_.calls, Calls{});
}

// A run as root never takes the board's files: what it makes in a
// directory of someone else's is that someone's from the start, before
// anything of it is synced; nothing else changes owner.
TEST_F(GameFilesTest, WhatARunAsRootMakesInAnotherUsersDirectoryIsTheirs) {
  files_.RunAsRoot();
  files_.File("Kavro3.dat", "root", "\x00\x00\x20\x41");
  const OpenedFile data = OpenDataFile("KAVRO.DAT", files_);
  const OpenedFile chance = OpenDataFile("Kavro3.dat", files_);
  const OpenedFile news = OpenNewsFile("lognow.txt", files_);
  for (const OpenedFile* opened : {&data, &chance, &news}) EXPECT_FALSE(opened->error.has_value());
  EXPECT_EQ(files_.OwnerOf("KAVRO.DAT"), "bbs");
  EXPECT_EQ(files_.OwnerOf("lognow.txt"), "bbs");
  EXPECT_EQ(files_.OwnerOf("Kavro3.dat"), "root") << "an existing file was given away";
  EXPECT_EQ(files_.calls, (Calls{"Create KAVRO.DAT", "GiveToOwnerOf", "SyncNewName", "Create lognow.txt",
                                 "GiveToOwnerOf", "SyncNewName"}));

  // In root's own directory, and for a run that may give nothing away,
  // a new file stays its maker's.
  files_.Directory("/srv/lord", "root");
  files_.ChangeTo("/srv/lord");
  files_.calls.clear();
  EXPECT_FALSE(OpenDataFile("KAVRO.DAT", files_).error.has_value());
  EXPECT_EQ(files_.OwnerOf("KAVRO.DAT"), "root");
  FakeFileSystem sysop("sysop");
  sysop.Directory("/home/bbs/lord", "bbs", true);
  sysop.ChangeTo("/home/bbs/lord");
  EXPECT_FALSE(OpenDataFile("KAVRO.DAT", sysop).error.has_value());
  EXPECT_EQ(sysop.OwnerOf("KAVRO.DAT"), "sysop");
  EXPECT_EQ(files_.calls, (Calls{"Create KAVRO.DAT", "SyncNewName"}));
}

// Where the file system keeps owners of its own, a file that cannot be
// given away is made all the same, as it was before.
TEST_F(GameFilesTest, AFileThatCannotBeGivenAwayIsMadeAllTheSame) {
  files_.RunAsRoot();
  files_.giveAwayFails = true;
  const OpenedFile data = OpenDataFile("KAVRO.DAT", files_);
  EXPECT_FALSE(data.error.has_value());
  EXPECT_TRUE(files_.Exists("KAVRO.DAT"));
}

// A new file whose name cannot be made to last is a failed write of it,
// reported as making it, and it is taken back: a failure leaves the
// directory as it was, for a data file and the news file alike.
TEST_F(GameFilesTest, ANewFileWhoseNameCannotBeSyncedIsTakenBack) {
  AsTheBoardsUser();
  files_.newNameSyncFails = true;
  for (const bool news : {false, true}) {
    SCOPED_TRACE(news ? "the news file" : "a data file");
    files_.calls.clear();
    const OpenedFile opened = news ? OpenNewsFile("lognow.txt", files_) : OpenDataFile("KAVRO.DAT", files_);
    ASSERT_TRUE(opened.error.has_value());
    EXPECT_TRUE(opened.creating);
    EXPECT_FALSE(opened.made);
    EXPECT_EQ(opened.error->code, FakeFileSystem::kIoCode);
    const std::string name = news ? "lognow.txt" : "KAVRO.DAT";
    EXPECT_EQ(files_.calls, (Calls{"Create " + name, "SyncNewName", "RemoveNew " + name}));
    EXPECT_FALSE(files_.Exists(name)) << "the new file was left behind";
    EXPECT_EQ(files_.OpenHandles(), 0u);
  }
}

// The dry run opens nothing for writing and makes nothing, but it is
// refused wherever the run itself would be: a directory that takes no new
// file, a read-only news file, anything that is no regular file. A missing
// file in a directory that would take it is predicted as made.
TEST_F(GameFilesTest, ADryRunIsRefusedWhereTheRunWouldBe) {
  AsTheBoardsUser();
  struct Case {
    const char* what;
    void (*make)(FakeFileSystem&);
    bool news;
    std::string rule;  // "<opened>": no refusal
    bool made;         // the run makes it, the dry run says it would
  };
  const Case cases[] = {
      {"a missing data file", [](FakeFileSystem&) {}, false, "<opened>", true},
      {"a missing news file", [](FakeFileSystem&) {}, true, "<opened>", true},
      {"a directory that takes no new data file", [](FakeFileSystem& f) { f.At(".").takesNoNewFile = true; },
       false, "", false},
      {"a directory that takes no new news file", [](FakeFileSystem& f) { f.At(".").takesNoNewFile = true; },
       true, "", false},
      {"a read-only news file", [](FakeFileSystem& f) { f.File("lognow.txt", "bbs").readOnly = true; }, true,
       "", false},
      {"a FIFO as the news file", [](FakeFileSystem& f) { f.Special("lognow.txt", EntryKind::kFifo); }, true,
       "a FIFO, not a regular file", false},
      {"a device as a data file",
       [](FakeFileSystem& f) { f.Special("KAVRO.DAT", EntryKind::kCharacterDevice); }, false,
       "a character device, not a regular file", false},
      {"a link to a missing news file", [](FakeFileSystem& f) { f.Link("lognow.txt", "bbs", "gone.txt"); },
       true, rules::kLinkToNothing, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    c.make(files_);
    files_.calls.clear();
    const std::string name = c.news ? "lognow.txt" : "KAVRO.DAT";
    const OpenedFile looked = c.news ? LookAtNewsFile(name, files_) : LookAtDataFile(name, files_);
    EXPECT_EQ(RuleOf(looked), c.rule);
    EXPECT_EQ(looked.made, c.made);
    EXPECT_EQ(files_.calls, Calls{}) << "the dry run changed something";
    const OpenedFile opened = c.news ? OpenNewsFile(name, files_) : OpenDataFile(name, files_);
    EXPECT_EQ(RuleOf(opened), c.rule);
    EXPECT_EQ(opened.made, c.made);
    if (looked.error && opened.error) {
      EXPECT_EQ(looked.creating, opened.creating);
      EXPECT_EQ(FailureMessage(*looked.error), FailureMessage(*opened.error));
    }
  }
}

// A data file that refuses one mode opens in the next: for writing only,
// then for reading only, keeping why both were refused; the news file is
// used only for both.
TEST_F(GameFilesTest, ADataFileThatRefusesAModeOpensInTheNextOne) {
  AsTheBoardsUser();
  files_.File("KAVRO.DAT", "bbs", std::string("\x02\x00Hi", 4)).readOnly = true;
  files_.File("Kavro3.dat", "bbs").writeOnly = true;
  files_.File("lognow.txt", "bbs").readOnly = true;
  const OpenedFile readOnly = OpenDataFile("KAVRO.DAT", files_);
  ASSERT_FALSE(readOnly.error.has_value());
  ASSERT_TRUE(readOnly.bothRefused.has_value());
  EXPECT_EQ(readOnly.bothRefused->code, FakeFileSystem::kDeniedCode);
  char bytes[4];
  const Result<std::size_t> got = readOnly.file.ReadAt(0, bytes, sizeof bytes);
  ASSERT_TRUE(got);
  EXPECT_EQ(std::string(bytes, *got), std::string("\x02\x00Hi", 4));
  const OpenedFile writeOnly = OpenDataFile("Kavro3.dat", files_);
  ASSERT_FALSE(writeOnly.error.has_value());
  EXPECT_TRUE(writeOnly.bothRefused.has_value());
  EXPECT_FALSE(writeOnly.file.ReadAt(0, bytes, sizeof bytes));
  const OpenedFile news = OpenNewsFile("lognow.txt", files_);
  ASSERT_TRUE(news.error.has_value());
  EXPECT_FALSE(news.creating);
}

// A game copied from DOS may keep LOGNOW.TXT: where lognow.txt is missing
// and exactly one name matches it but for case, that is the news file;
// with two, neither is.
TEST_F(GameFilesTest, TheNewsFileIsFoundUnderItsOneOtherCase) {
  AsTheBoardsUser();
  files_.File("LOGNOW.TXT", "bbs", "old news\r\n");
  OpenedFile news = OpenNewsFile("lognow.txt", files_);
  ASSERT_FALSE(news.error.has_value());
  EXPECT_EQ(news.name, "LOGNOW.TXT");
  EXPECT_FALSE(news.made);
  EXPECT_EQ(LookAtNewsFile("lognow.txt", files_).name, "LOGNOW.TXT");
  news.file.Close();

  files_.File("Lognow.txt", "bbs", "other news\r\n");
  news = OpenNewsFile("lognow.txt", files_);
  ASSERT_FALSE(news.error.has_value());
  EXPECT_EQ(news.name, "lognow.txt");
  EXPECT_TRUE(news.made);
}

// A name on the command line: entered where the rules let, else why not,
// in a message's words.
TEST_F(GameFilesTest, EnteringANamedDirectorySaysWhyNot) {
  files_.RunAsRoot();
  files_.Directory("/srv", "root");
  files_.File("/home/bbs/lord/lognow.txt", "bbs");
  files_.Link("/home/bbs/today", "bbs", "/srv");
  EXPECT_EQ(EnterDirectory("/home/bbs/gone", files_), "No such directory");
  EXPECT_EQ(EnterDirectory("/home/bbs/lord/lognow.txt", files_), "Not a directory");
  EXPECT_EQ(EnterDirectory("/home/bbs/today", files_),
            "Permission denied (a link of another user's to a directory not theirs)");
  EXPECT_EQ(EnterDirectory("/srv", files_), std::nullopt);
  EXPECT_FALSE(OpenDataFile("KAVRO.DAT", files_).error.has_value());
  EXPECT_TRUE(files_.Exists("/srv/KAVRO.DAT")) << "not made in the directory entered";
}

}  // namespace

// A read that gives less than was asked (a pipe's, a network file's) is
// read on, until the end of the file: fewer bytes only there.
TEST_F(GameFilesTest, AShortReadIsReadOnUntilTheEnd) {
  files_.File("KAVRO.DAT", "sysop", "0123456789");
  OpenedFile data = OpenDataFile("KAVRO.DAT", files_);
  ASSERT_FALSE(data.error.has_value()) << data.error->code;
  files_.readsAtMost = 3;
  char bytes[8] = {};
  const Result<std::size_t> whole = data.file.ReadAt(1, bytes, sizeof bytes);
  ASSERT_TRUE(whole);
  EXPECT_EQ(std::string(bytes, *whole), "12345678");
  const Result<std::size_t> last = data.file.ReadAt(6, bytes, sizeof bytes);
  ASSERT_TRUE(last);
  EXPECT_EQ(std::string(bytes, *last), "6789");
  const Result<std::size_t> beyond = data.file.ReadAt(20, bytes, sizeof bytes);
  ASSERT_TRUE(beyond);
  EXPECT_EQ(*beyond, 0u);
}
