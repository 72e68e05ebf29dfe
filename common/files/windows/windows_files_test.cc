// The Windows file layer under what other programs do to the files: hold
// them without sharing, lock them, give them a second name; and what a
// name can be that is no file.

#include <aclapi.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>

#include "common/files/file_system.h"
#include "common/files/os_errors.h"
#include "common/files/os_file.h"
#include "common/files/record_file.h"
#include "common/files/windows/file_lock.h"
#include "common/files/windows/held_names.h"
#include "tests/support/failures.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/skip.h"
#include "tests/support/windows/wine.h"

namespace {

using namespace test_support;
using namespace std::string_literals;

class WindowsFileTest : public ::testing::Test {
 protected:
  ScratchDir dir_;
};

// A handle of another program's, with the sharing it allows.
class HeldFile {
 public:
  HeldFile(const wchar_t* name, DWORD share, DWORD access = GENERIC_READ | GENERIC_WRITE)
      : handle_(::CreateFileW(name, access, share, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~HeldFile() {
    if (held()) ::CloseHandle(handle_);
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  bool held() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

TEST_F(WindowsFileTest, AFileHeldWithoutSharingIsPermissionDeniedAndKeepsItsBytes) {
  SetFileBytes("KAVRO.DAT", "\x02\x00Hi"s);
  SetFileBytes("lognow.txt", "news\r\n");
  for (const wchar_t* name : {L"KAVRO.DAT", L"lognow.txt"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
    const HeldFile other(name, 0);
    ASSERT_TRUE(other.held());
    const OpenedFile opened = name[0] == L'K' ? OpenDataFile("KAVRO.DAT") : OpenNewsFile("lognow.txt");
    ASSERT_TRUE(opened.error.has_value());
    EXPECT_EQ(opened.error->code, ERROR_SHARING_VIOLATION);
    EXPECT_EQ(FailureMessage(*opened.error), "Permission denied");
  }
  EXPECT_EQ(DirectoryBytes(), (DirectorySnapshot{{"KAVRO.DAT", "\x02\x00Hi"s}, {"lognow.txt", "news\r\n"}}));
}

// Another program that lets others only read: the data file opens for
// reading, and the first change to it is refused, the file unchanged; the
// news file, which is only ever opened for reading and writing, is refused.
TEST_F(WindowsFileTest, AFileSharedOnlyForReadingOpensForReading) {
  SetFileBytes("KAVRO.DAT", "\x02\x00Hi"s);
  SetFileBytes("lognow.txt", "news\r\n");
  const HeldFile data(L"KAVRO.DAT", FILE_SHARE_READ, GENERIC_READ);
  const HeldFile news(L"lognow.txt", FILE_SHARE_READ, GENERIC_READ);
  ASSERT_TRUE(data.held() && news.held());
  RecordFile file = OpenRecordFile("KAVRO.DAT");
  EXPECT_EQ(file.ReadTextRecord(1), "Hi");
  EXPECT_THAT([&] { file.WriteTextRecord(1, "No"); }, FailsWith("Path/File access error"));
  const OpenedFile opened = OpenNewsFile("lognow.txt");
  ASSERT_TRUE(opened.error.has_value());
  EXPECT_EQ(FailureMessage(*opened.error), "Permission denied");
  EXPECT_EQ(DirectoryBytes(), (DirectorySnapshot{{"KAVRO.DAT", "\x02\x00Hi"s}, {"lognow.txt", "news\r\n"}}));
}

// The write lock meets another poster's and a lock on the whole file, and
// comes back once they are given back; it leaves the bytes to readers.
TEST_F(WindowsFileTest, TheWriteLockMeetsOtherLocksAndLeavesTheBytesReadable) {
  SetFileBytes("lognow.txt", "news\r\n\x1A"s);
  OpenedFile opened = OpenNewsFile("lognow.txt");
  ASSERT_FALSE(opened.error.has_value());
  OsFile& file = opened.file;

  const HeldFile other(L"lognow.txt", FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_TRUE(other.held());
  const struct {
    const char* what;
    std::uint64_t offset, length;
  } locks[] = {
      {"another poster's", kLockOffset, kLockLength},
      {"one on the whole file", 0, ~std::uint64_t{0}},
  };
  for (const auto& lock : locks) {
    SCOPED_TRACE(lock.what);
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(lock.offset);
    at.OffsetHigh = static_cast<DWORD>(lock.offset >> 32);
    ASSERT_TRUE(::LockFileEx(other.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                             static_cast<DWORD>(lock.length), static_cast<DWORD>(lock.length >> 32), &at));
    const std::optional<OsError> refused = file.TryLockForWriting();
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->kind, OsError::Kind::kHeldElsewhere);
    EXPECT_EQ(FailureMessage(*refused), "Permission denied");
    ::UnlockFileEx(other.get(), 0, static_cast<DWORD>(lock.length), static_cast<DWORD>(lock.length >> 32),
                   &at);
    EXPECT_FALSE(file.TryLockForWriting().has_value()) << "taken once the other lock is given back";
    file.Unlock();
  }

  // Held by the poster, the lock keeps another poster out, not a reader.
  ASSERT_FALSE(file.TryLockForWriting().has_value());
  char bytes[16];
  DWORD got = 0;
  OVERLAPPED start{};
  EXPECT_TRUE(::ReadFile(other.get(), bytes, sizeof bytes, &got, &start));
  EXPECT_EQ(std::string(bytes, got), "news\r\n\x1A"s);
  OVERLAPPED at{};
  at.OffsetHigh = static_cast<DWORD>(kLockOffset >> 32);
  EXPECT_FALSE(::LockFileEx(other.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                            static_cast<DWORD>(kLockLength), static_cast<DWORD>(kLockLength >> 32), &at));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
  file.Unlock();
}

TEST_F(WindowsFileTest, NamesThatAreNoFileAreRefused) {
  ASSERT_TRUE(::CreateDirectoryW(L"KAVRO.DAT", nullptr));
  EXPECT_THAT([] { OpenRecordFile("KAVRO.DAT"); }, FailsWith("Path/File access error"));
  ASSERT_TRUE(::CreateDirectoryW(L"lognow.txt", nullptr));
  const OpenedFile news = OpenNewsFile("lognow.txt");
  ASSERT_TRUE(news.error.has_value());
  EXPECT_EQ(FailureMessage(*news.error), "Path/File access error");
  EXPECT_EQ(DirectoryBytes(), (DirectorySnapshot{{"KAVRO.DAT", "<dir>"}, {"lognow.txt", "<dir>"}}));
}

// Lets everyone add, remove and rename the folder's entries; false where
// Windows keeps no such list for it.
bool LetEveryoneChange(const wchar_t* folder) {
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  if (!::AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone))
    return false;
  EXPLICIT_ACCESS_W all{};
  all.grfAccessPermissions = GENERIC_ALL;
  all.grfAccessMode = SET_ACCESS;
  all.grfInheritance = NO_INHERITANCE;
  all.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  all.Trustee.ptstrName = static_cast<LPWSTR>(everyone);
  PACL list = nullptr;
  bool set = ::SetEntriesInAclW(1, &all, nullptr, &list) == ERROR_SUCCESS &&
             ::SetNamedSecurityInfoW(const_cast<wchar_t*>(folder), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                     nullptr, nullptr, list, nullptr) == ERROR_SUCCESS;
  if (list != nullptr) ::LocalFree(list);
  ::FreeSid(everyone);
  return set;
}

// A second name, which anyone who may change the folder's entries can give
// a file, is refused there, whoever owns the file, and neither name
// changes; in a folder that no one but the trusted may change, only they
// can have made it, and it is taken, as on Linux.
TEST_F(WindowsFileTest, ASecondNameIsTakenOnlyWhereNoOneElseCanHaveMadeIt) {
  SetFileBytes("other.dat", "\x02\x00Hi"s);
  ASSERT_TRUE(::CreateHardLinkW(L"KAVRO.DAT", L"other.dat", nullptr)) << ::GetLastError();
  ASSERT_TRUE(::CreateHardLinkW(L"lognow.txt", L"other.dat", nullptr)) << ::GetLastError();
  EXPECT_EQ(OpenRecordFile("KAVRO.DAT").ReadTextRecord(1), "Hi");
  EXPECT_FALSE(OpenNewsFile("lognow.txt").error.has_value());

  if (!LetEveryoneChange(L".")) SKIP_CASE("Windows keeps no access list for the scratch folder");
  EXPECT_THAT([] { OpenRecordFile("KAVRO.DAT"); }, FailsWith("Path/File access error"));
  const OpenedFile news = OpenNewsFile("lognow.txt");
  ASSERT_TRUE(news.error.has_value());
  EXPECT_EQ(news.error->code, ERROR_ACCESS_DENIED);
  EXPECT_EQ(news.error->rule, "a second name (hard link) in a directory that others may write");
  EXPECT_EQ(DirectoryBytes(),
            (DirectorySnapshot{
                {"KAVRO.DAT", "\x02\x00Hi"s}, {"lognow.txt", "\x02\x00Hi"s}, {"other.dat", "\x02\x00Hi"s}}));
}

// A device is no file, whatever its name: Windows gives NUL in every
// folder, and it is refused before anything opens it, by the run and by
// the dry run alike.
TEST_F(WindowsFileTest, ADeviceIsRefusedByWhatItIs) {
  for (const bool looking : {false, true}) {
    SCOPED_TRACE(looking ? "looked at" : "opened");
    const OpenedFile opened = looking ? LookAtNewsFile("NUL") : OpenNewsFile("NUL");
    ASSERT_TRUE(opened.error.has_value());
    EXPECT_EQ(opened.error->rule, "a character device, not a regular file");
    EXPECT_EQ(FailureMessage(*opened.error), "Path/File access error");
  }
  EXPECT_EQ(DirectoryBytes(), DirectorySnapshot{});
}

// A file just made whose name cannot be made to last is taken back, but
// only while it is still that file, and still empty: a failed creation
// leaves the folder as it was, and nothing of anyone else's goes. While it
// is held as made, no one can put another file under its name.
TEST_F(WindowsFileTest, ANewFileIsTakenBackOnlyWhileItIsItselfAndEmpty) {
  FileSystem& files = SystemFiles();
  Result<Way> here = files.Start("lognow.txt", false);
  ASSERT_TRUE(here);
  const Place& place = here->place;
  const auto make = [&](const char* name) {
    const Result<FileHandle> made = files.Create(place, name, Access::kReadWrite);
    EXPECT_TRUE(made) << (made ? 0 : made.error().code);
    return Held(files, made ? *made : kNoFile);
  };
  Held made = make("lognow.txt");
  SetFileBytes("other.txt", "theirs");
  EXPECT_FALSE(::MoveFileExW(L"other.txt", L"lognow.txt", MOVEFILE_REPLACE_EXISTING));
  files.RemoveNew(place, "lognow.txt", std::move(made));
  EXPECT_EQ(DirectoryBytes(), (DirectorySnapshot{{"other.txt", "theirs"}})) << "the new file stayed";

  Held written = make("KAVRO.DAT");
  ASSERT_FALSE(files.WriteAt(written.get(), 0, "\x02\x00Hi"s).error.has_value());
  files.RemoveNew(place, "KAVRO.DAT", std::move(written));
  EXPECT_EQ(DirectoryBytes(), (DirectorySnapshot{{"KAVRO.DAT", "\x02\x00Hi"s}, {"other.txt", "theirs"}}));
}

// A name held while its link's end is opened: nothing can be renamed over
// it or remove it until it is let go, and it must still be the file judged.
TEST_F(WindowsFileTest, AHeldNameCannotBeReplacedOrRemoved) {
  SetFileBytes("KAVRO.DAT", "judged");
  SetFileBytes("other.dat", "swapped in");
  const HeldFile judged(L"KAVRO.DAT", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        FILE_READ_ATTRIBUTES);
  ASSERT_TRUE(judged.held());
  {
    const Result<HANDLE> holding = HoldName(L"KAVRO.DAT", judged.get());
    ASSERT_TRUE(holding) << holding.error().code;
    const HANDLE held = *holding;
    EXPECT_FALSE(::MoveFileExW(L"other.dat", L"KAVRO.DAT", MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(::DeleteFileW(L"KAVRO.DAT"));
    EXPECT_FALSE(::MoveFileExW(L"KAVRO.DAT", L"moved.dat", 0));
    EXPECT_EQ(FileBytes("KAVRO.DAT"), "judged");
    ::CloseHandle(held);
  }
  // Let go, the name can be swapped, and the file now there is not the one
  // judged.
  ASSERT_TRUE(::MoveFileExW(L"KAVRO.DAT", L"moved.dat", 0)) << ::GetLastError();
  ASSERT_TRUE(::MoveFileExW(L"other.dat", L"KAVRO.DAT", 0)) << ::GetLastError();
  const Result<HANDLE> swapped = HoldName(L"KAVRO.DAT", judged.get());
  ASSERT_FALSE(swapped);
  EXPECT_EQ(swapped.error().code, ERROR_ACCESS_DENIED);
  EXPECT_EQ(DirectoryBytes(), (DirectorySnapshot{{"KAVRO.DAT", "swapped in"}, {"moved.dat", "judged"}}));
}

// A symbolic link of the user's own in place of a game file: followed to
// the file at its end, but nothing is created through one that leads
// nowhere, and one to a folder is refused. (Another user's link to a file
// not theirs is refused by the rules, link_judge_test.cc; making one
// needs another user's rights.)
TEST_F(WindowsFileTest, TheUsersOwnLinksAreFollowedButNothingIsMadeThroughThem) {
  SKIP_UNDER_WINE("make a symbolic link of Windows' kind (CreateSymbolicLinkW makes none in Wine 8)");
  SetFileBytes("elsewhere.dat", "\x02\x00Hi"s);
  ASSERT_TRUE(::CreateDirectoryW(L"folder", nullptr));
  const DWORD unprivileged = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  if (!::CreateSymbolicLinkW(L"KAVRO.DAT", L"elsewhere.dat", unprivileged)) {
    SKIP_CASE("this user may not make symbolic links (Windows' developer mode is off): " +
              std::to_string(::GetLastError()));
  }
  ASSERT_TRUE(::CreateSymbolicLinkW(L"lognow.txt", L"missing.txt", unprivileged));
  ASSERT_TRUE(::CreateSymbolicLinkW(L"Kavro3.dat", L"folder", SYMBOLIC_LINK_FLAG_DIRECTORY | unprivileged));

  RecordFile messages = OpenRecordFile("KAVRO.DAT");
  EXPECT_EQ(messages.ReadTextRecord(1), "Hi");
  messages.WriteTextRecord(1, "Yo");
  EXPECT_EQ(FileBytes("elsewhere.dat"), "\x02\x00Yo"s);
  const OpenedFile news = OpenNewsFile("lognow.txt");
  ASSERT_TRUE(news.error.has_value());
  EXPECT_EQ(FailureMessage(*news.error), "Path/File access error");
  EXPECT_FALSE(FileBytes("missing.txt").has_value()) << "made at the end of a link";
  EXPECT_THAT([] { OpenRecordFile("Kavro3.dat"); }, FailsWith("Path/File access error"));
}

// Windows finds the news file under any case of its name: nothing new is
// made beside LOGNOW.TXT.
TEST_F(WindowsFileTest, TheNewsFileIsFoundInAnyCase) {
  SetFileBytes("LOGNOW.TXT", "old news\r\n");
  OpenedFile opened = OpenNewsFile("lognow.txt");
  ASSERT_FALSE(opened.error.has_value());
  const Result<std::int64_t> size = opened.file.Size();
  ASSERT_TRUE(size);
  EXPECT_EQ(*size, 10);
  ASSERT_FALSE(opened.file.AppendWhole("more\r\n").error.has_value());
  opened.file.Close();
  EXPECT_EQ(DirectoryBytes(), (DirectorySnapshot{{"LOGNOW.TXT", "old news\r\nmore\r\n"}}));
}

// Appending lands at the end as it is at the write, behind what another
// handle wrote meanwhile.
TEST_F(WindowsFileTest, AnAppendLandsBehindWhatOthersAppendedMeanwhile) {
  SetFileBytes("lognow.txt", "one\r\n");
  OpenedFile opened = OpenNewsFile("lognow.txt");
  ASSERT_FALSE(opened.error.has_value());
  {
    const HeldFile game(L"lognow.txt", FILE_SHARE_READ | FILE_SHARE_WRITE);
    OVERLAPPED atEnd{};
    atEnd.Offset = atEnd.OffsetHigh = 0xFFFFFFFF;
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(game.get(), "two\r\n", 5, &written, &atEnd));
  }
  ASSERT_FALSE(opened.file.AppendWhole("three\r\n").error.has_value());
  opened.file.Close();
  EXPECT_EQ(FileBytes("lognow.txt"), "one\r\ntwo\r\nthree\r\n");
}

}  // namespace
