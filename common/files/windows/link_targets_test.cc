#include "common/files/windows/link_targets.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// Only symbolic links and junctions lead elsewhere; a reparse point of any
// other kind is the file itself, and a directory is a directory.
TEST(LinkTargets, KindsOfNames) {
  const struct {
    const char* what;
    DWORD attributes;
    DWORD tag;
    NameKind kind;
  } cases[] = {
      {"a plain file", FILE_ATTRIBUTE_ARCHIVE, 0, NameKind::kFile},
      {"a read-only file", FILE_ATTRIBUTE_READONLY, 0, NameKind::kFile},
      {"a symbolic link to a file", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE,
       IO_REPARSE_TAG_SYMLINK, NameKind::kLink},
      {"a symbolic link to a directory", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY,
       IO_REPARSE_TAG_SYMLINK, NameKind::kLink},
      {"a junction", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY, IO_REPARSE_TAG_MOUNT_POINT,
       NameKind::kLink},
      {"a deduplicated file", FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_DEDUP, NameKind::kFile},
      {"a cloud file's placeholder", FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_CLOUD_6, NameKind::kFile},
      {"a link tag without the reparse attribute", FILE_ATTRIBUTE_ARCHIVE, IO_REPARSE_TAG_SYMLINK,
       NameKind::kFile},
      {"a directory", FILE_ATTRIBUTE_DIRECTORY, 0, NameKind::kDirectory},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(KindOfName(c.attributes, c.tag), c.kind);
  }
}

// Reparse data as FSCTL_GET_REPARSE_POINT gives it: the tag, the length,
// the substitute name's offset and length, the print name's, a symbolic
// link's flags, then the names.
std::vector<unsigned char> ReparseData(DWORD tag, const std::wstring& substitute, DWORD flags = 0) {
  std::vector<unsigned char> data;
  const auto word = [&](unsigned value) {
    data.push_back(static_cast<unsigned char>(value & 0xFF));
    data.push_back(static_cast<unsigned char>(value >> 8 & 0xFF));
  };
  const unsigned bytes = static_cast<unsigned>(substitute.size() * 2);
  const bool symlink = tag == IO_REPARSE_TAG_SYMLINK;
  word(tag & 0xFFFF);
  word(tag >> 16);
  word(8 + (symlink ? 4 : 0) + bytes);
  word(0);
  word(0);      // the substitute name first,
  word(bytes);  // this long,
  word(bytes);  // then the print name,
  word(0);      // empty
  if (symlink) {
    word(flags & 0xFFFF);
    word(flags >> 16);
  }
  for (wchar_t c : substitute) word(static_cast<unsigned>(c));
  return data;
}

TEST(LinkTargets, WhatALinkLeadsTo) {
  const struct {
    const char* what;
    std::vector<unsigned char> data;
    std::optional<LinkTarget> target;
  } cases[] = {
      {"a relative symbolic link", ReparseData(IO_REPARSE_TAG_SYMLINK, L"..\\shared\\lognow.txt", 1),
       LinkTarget{L"..\\shared\\lognow.txt", true}},
      {"an absolute symbolic link", ReparseData(IO_REPARSE_TAG_SYMLINK, L"\\??\\C:\\bbs\\lognow.txt"),
       LinkTarget{L"\\??\\C:\\bbs\\lognow.txt", false}},
      {"a junction", ReparseData(IO_REPARSE_TAG_MOUNT_POINT, L"\\??\\D:\\news"),
       LinkTarget{L"\\??\\D:\\news", false}},
      {"a reparse point of another kind", ReparseData(IO_REPARSE_TAG_DEDUP, L"x"), std::nullopt},
      {"cut short",
       [] {
         auto data = ReparseData(IO_REPARSE_TAG_SYMLINK, L"\\??\\C:\\x");
         data.resize(data.size() - 2);
         return data;
       }(),
       std::nullopt},
      {"no data", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<LinkTarget> target = ParseLinkTarget(c.data.data(), c.data.size());
    ASSERT_EQ(target.has_value(), c.target.has_value());
    if (target) {
      EXPECT_TRUE(target->path == c.target->path);
      EXPECT_EQ(target->relative, c.target->relative);
    }
  }
}

bool SameWay(const std::optional<FolderWay>& way, const std::optional<FolderWay>& expected) {
  if (way.has_value() != expected.has_value()) return false;
  return !way || (way->root == expected->root && way->components == expected->components);
}

TEST(LinkTargets, TheWayAFolderOrALinkNames) {
  using W = std::vector<std::wstring>;
  EXPECT_TRUE(SameWay(WayOfFullPath(L"C:\\games\\lord"), FolderWay{L"\\\\?\\C:\\", W{L"games", L"lord"}}));
  EXPECT_TRUE(SameWay(WayOfFullPath(L"C:\\"), FolderWay{L"\\\\?\\C:\\", W{}}));
  EXPECT_TRUE(SameWay(WayOfFullPath(L"\\\\server\\share\\lord"),
                      FolderWay{L"\\\\?\\UNC\\server\\share\\", W{L"lord"}}));
  EXPECT_TRUE(SameWay(WayOfFullPath(L"\\\\?\\C:\\games"), FolderWay{L"\\\\?\\C:\\", W{L"games"}}));
  EXPECT_TRUE(SameWay(WayOfFullPath(L"games\\lord"), std::nullopt));
  EXPECT_TRUE(ComponentsOf(L"games\\.\\lord//..\\x") == (W{L"games", L"lord", L"..", L"x"}));

  const FolderWay lord{L"\\\\?\\C:\\", W{L"games", L"lord"}};
  const struct {
    const char* what;
    LinkTarget target;
    std::optional<FolderWay> way;
  } cases[] = {
      {"relative, from the link's folder",
       {L"..\\shared\\.\\lognow.txt", true},
       FolderWay{L"\\\\?\\C:\\", W{L"games", L"lord", L"..", L"shared", L"lognow.txt"}}},
      {"relative, with slashes",
       {L"news/lognow.txt", true},
       FolderWay{L"\\\\?\\C:\\", W{L"games", L"lord", L"news", L"lognow.txt"}}},
      {"relative to the drive's root",
       {L"\\bbs\\lognow.txt", true},
       FolderWay{L"\\\\?\\C:\\", W{L"bbs", L"lognow.txt"}}},
      {"absolute, another drive",
       {L"\\??\\D:\\news\\lognow.txt", false},
       FolderWay{L"\\\\?\\D:\\", W{L"news", L"lognow.txt"}}},
      {"absolute, a share",
       {L"\\??\\UNC\\server\\share\\lognow.txt", false},
       FolderWay{L"\\\\?\\UNC\\server\\share\\", W{L"lognow.txt"}}},
      {"absolute, a volume",
       {L"\\??\\Volume{0123}\\news", false},
       FolderWay{L"\\\\?\\Volume{0123}\\", W{L"news"}}},
      {"a device's name", {L"\\Device\\HarddiskVolume2\\x", false}, std::nullopt},
      {"a drive without its backslash", {L"\\??\\C:x", false}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(SameWay(WayOfTarget(c.target, lord), c.way));
  }
}

// Who besides the trusted may change a folder's entries, from its access
// list: an allowing entry for someone else with a right to add, remove or
// rename entries (or to take the list over) on the folder itself.
TEST(LinkTargets, OthersMayChangeAFoldersEntriesWhereItsListLetsThem) {
  constexpr std::uint32_t kRead = FILE_LIST_DIRECTORY | FILE_TRAVERSE | READ_CONTROL;
  const struct {
    const char* what;
    std::vector<AccessEntry> entries;
    bool noList;
    bool others;
  } cases[] = {
      {"no list at all", {}, true, true},
      {"an empty list", {}, false, false},
      {"the trusted may change it, others read",
       {{true, false, true, GENERIC_ALL}, {true, false, false, kRead}},
       false,
       false},
      {"others may add files", {{true, false, false, kRead | FILE_ADD_FILE}}, false, true},
      {"others may remove entries", {{true, false, false, FILE_DELETE_CHILD}}, false, true},
      {"others may change the list", {{true, false, false, WRITE_DAC}}, false, true},
      {"others may write, the generic way", {{true, false, false, GENERIC_WRITE}}, false, true},
      {"only what is made in it inherits the right", {{true, true, false, GENERIC_ALL}}, false, false},
      {"a denying entry gives nothing", {{false, false, false, GENERIC_ALL}}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(OthersMayChangeEntries(c.entries, c.noList), c.others);
  }
}

// Only a file on disk is a regular file: a device or a pipe is not.
TEST(LinkTargets, OnlyAFileOnDiskIsARegularFile) {
  EXPECT_EQ(KindOfFileType(FILE_TYPE_DISK), EntryKind::kRegular);
  EXPECT_EQ(KindOfFileType(FILE_TYPE_CHAR), EntryKind::kCharacterDevice);
  EXPECT_EQ(KindOfFileType(FILE_TYPE_PIPE), EntryKind::kFifo);
  EXPECT_EQ(KindOfFileType(FILE_TYPE_UNKNOWN), EntryKind::kOther);
}

}  // namespace
