#include "common/files/windows/link_rules.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// Only symbolic links and junctions lead elsewhere; a reparse point of any
// other kind is the file itself, and a directory is a directory.
TEST(LinkRules, KindsOfNames) {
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

// Refused whoever owns it: a second name of the sysop's own file is as
// much a way in as one of an administrator's.
TEST(LinkRules, AFileWithASecondNameIsRefused) {
  EXPECT_TRUE(MayOpenFileWithNames(1));
  EXPECT_FALSE(MayOpenFileWithNames(2));
  EXPECT_FALSE(MayOpenFileWithNames(5));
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

TEST(LinkRules, WhatALinkLeadsTo) {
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

bool SameWay(const std::optional<Way>& way, const std::optional<Way>& expected) {
  if (way.has_value() != expected.has_value()) return false;
  return !way || (way->root == expected->root && way->components == expected->components);
}

TEST(LinkRules, TheWayAFolderOrALinkNames) {
  using W = std::vector<std::wstring>;
  EXPECT_TRUE(SameWay(WayOfFullPath(L"C:\\games\\lord"), Way{L"\\\\?\\C:\\", W{L"games", L"lord"}}));
  EXPECT_TRUE(SameWay(WayOfFullPath(L"C:\\"), Way{L"\\\\?\\C:\\", W{}}));
  EXPECT_TRUE(
      SameWay(WayOfFullPath(L"\\\\server\\share\\lord"), Way{L"\\\\?\\UNC\\server\\share\\", W{L"lord"}}));
  EXPECT_TRUE(SameWay(WayOfFullPath(L"\\\\?\\C:\\games"), Way{L"\\\\?\\C:\\", W{L"games"}}));
  EXPECT_TRUE(SameWay(WayOfFullPath(L"games\\lord"), std::nullopt));

  const Way lord{L"\\\\?\\C:\\", W{L"games", L"lord"}};
  const struct {
    const char* what;
    LinkTarget target;
    std::optional<Way> way;
  } cases[] = {
      {"relative, from the link's folder",
       {L"..\\shared\\.\\lognow.txt", true},
       Way{L"\\\\?\\C:\\", W{L"games", L"lord", L"..", L"shared", L"lognow.txt"}}},
      {"relative, with slashes",
       {L"news/lognow.txt", true},
       Way{L"\\\\?\\C:\\", W{L"games", L"lord", L"news", L"lognow.txt"}}},
      {"relative to the drive's root",
       {L"\\bbs\\lognow.txt", true},
       Way{L"\\\\?\\C:\\", W{L"bbs", L"lognow.txt"}}},
      {"absolute, another drive",
       {L"\\??\\D:\\news\\lognow.txt", false},
       Way{L"\\\\?\\D:\\", W{L"news", L"lognow.txt"}}},
      {"absolute, a share",
       {L"\\??\\UNC\\server\\share\\lognow.txt", false},
       Way{L"\\\\?\\UNC\\server\\share\\", W{L"lognow.txt"}}},
      {"absolute, a volume", {L"\\??\\Volume{0123}\\news", false}, Way{L"\\\\?\\Volume{0123}\\", W{L"news"}}},
      {"a device's name", {L"\\Device\\HarddiskVolume2\\x", false}, std::nullopt},
      {"a drive without its backslash", {L"\\??\\C:x", false}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(SameWay(WayOfTarget(c.target, lord), c.way));
  }
}

// Every link on the way, not only the name's own: the walk's order of
// links followed and entries reached, and the judge's verdict at each.
TEST(LinkRules, EveryLinkOnTheWayIsJudged) {
  const WayJudge::Owner admin = {1}, board = {2}, other = {3};
  struct Step {
    enum { kLink, kEntry } kind;
    WayJudge::Owner owner;
    bool trusted = false;           // a link's
    std::size_t rest = 0;           // a link's restAfter, an entry's rest
    const char* verdict = nullptr;  // an entry's
  };
  const struct {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"the administrator's link to the board user's link to the administrator's file",
       {{Step::kLink, admin, true, 0},
        {Step::kEntry, board, false, 1},  // the board user's folder on the way
        {Step::kLink, board, false, 0},
        {Step::kEntry, admin, false, 0, kUntrustedLinkOnTheWayRule}}},
      {"the administrator's link through the board user's junction to the administrator's folder",
       {{Step::kLink, admin, true, 0},
        {Step::kLink, board, false, 1},
        {Step::kEntry, admin, false, 1, kUntrustedLinkOnTheWayRule}}},
      {"the administrator's link through the board user's junction to its own folder",
       {{Step::kLink, admin, true, 0},
        {Step::kLink, board, false, 1},
        {Step::kEntry, board, false, 1},
        {Step::kEntry, admin, false, 0}}},
      {"the board user's link to its own file",
       {{Step::kLink, board, false, 0}, {Step::kEntry, board, false, 0}}},
      {"the board user's link through the administrator's link to the administrator's file",
       {{Step::kLink, board, false, 0},
        {Step::kLink, admin, true, 0},
        {Step::kEntry, admin, false, 0, kUntrustedLinkRule}}},
      {"two links of the board user's ending at one file of its own",
       {{Step::kLink, board, false, 0}, {Step::kLink, board, false, 0}, {Step::kEntry, board, false, 0}}},
      {"another user's link on the way, to the board user's file",
       {{Step::kLink, board, false, 0},
        {Step::kLink, other, false, 0},
        {Step::kEntry, board, false, 0, kUntrustedLinkOnTheWayRule}}},
      {"an owner Windows does not tell",
       {{Step::kLink, board, false, 0}, {Step::kEntry, {}, false, 0, kUntrustedLinkRule}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WayJudge judge;
    bool first = true;
    for (const Step& step : c.steps) {
      if (step.kind == Step::kLink) {
        // In a folder only the administrator may change.
        EXPECT_EQ(judge.LinkFollowed(step.owner, step.trusted, first, step.rest, {admin, true, false}),
                  nullptr);
        first = false;
      } else {
        const char* verdict = judge.Reached(step.owner, step.rest);
        EXPECT_EQ(std::string(verdict ? verdict : ""), std::string(step.verdict ? step.verdict : ""));
      }
    }
  }
}

// A link in a folder that someone else may change leads only to what the
// folder's owner owns, whoever made it (that someone could rename it to
// another of the game's names); where the access list lets others than the
// owner change the folder's entries, no link there is followed at all.
TEST(LinkRules, ALinkInAFolderOthersMayChangeLeadsOnlyToTheOwnersOwn) {
  const WayJudge::Owner admin = {1}, board = {2};
  const FolderWriters boards = {board, false, false};
  const FolderWriters shared = {admin, true, true};
  const struct {
    const char* what;
    WayJudge::Owner link;
    bool linkTrusted;
    FolderWriters folder;
    const char* followed;           // the verdict on following it
    WayJudge::Owner end;            // the owner of what it ends at
    const char* reached = nullptr;  // the verdict there
  } cases[] = {
      {"the administrator's link in the board user's folder, to the board user's file", admin, true, boards,
       nullptr, board},
      {"the administrator's link in the board user's folder, to the administrator's file", admin, true,
       boards, nullptr, admin, kLinkInOthersFolderRule},
      {"the board user's link in its folder, to its own file", board, false, boards, nullptr, board},
      {"the board user's link in its folder, to the administrator's file", board, false, boards, nullptr,
       admin, kUntrustedLinkRule},
      {"the administrator's link in a folder that others may change", admin, true, shared,
       kLinkInSharedFolderRule, admin},
      {"a folder whose owner Windows does not tell",
       admin,
       true,
       {{}, false, false},
       nullptr,
       admin,
       kLinkInOthersFolderRule},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WayJudge judge;
    const char* followed = judge.LinkFollowed(c.link, c.linkTrusted, true, 0, c.folder);
    EXPECT_EQ(std::string(followed ? followed : ""), std::string(c.followed ? c.followed : ""));
    if (followed != nullptr) continue;
    const char* reached = judge.Reached(c.end, 0);
    EXPECT_EQ(std::string(reached ? reached : ""), std::string(c.reached ? c.reached : ""));
  }
}

// Who besides the trusted may change a folder's entries, from its access
// list: an allowing entry for someone else with a right to add, remove or
// rename entries (or to take the list over) on the folder itself.
TEST(LinkRules, OthersMayChangeAFoldersEntriesWhereItsListLetsThem) {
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

// Only a file on disk is opened: a device or a pipe is refused by name.
TEST(LinkRules, OnlyAFileOnDiskIsOpened) {
  EXPECT_EQ(NotAFileOnDisk(FILE_TYPE_DISK), nullptr);
  EXPECT_STREQ(NotAFileOnDisk(FILE_TYPE_CHAR), "a character device, not a file on disk");
  EXPECT_STREQ(NotAFileOnDisk(FILE_TYPE_PIPE), "a pipe, not a file on disk");
  EXPECT_STREQ(NotAFileOnDisk(FILE_TYPE_UNKNOWN), "not a file on disk");
}

}  // namespace
