#include "common/files/windows/link_rules.h"

#include <gtest/gtest.h>
#include <windows.h>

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

// A trusted owner's link is followed to any file; anyone else's only to
// their own files; no link to a directory.
TEST(LinkRules, WhichLinksAreFollowed) {
  const struct {
    const char* what;
    LinkFacts facts;
    bool follow;
  } cases[] = {
      {"the user's link to another's file", {true, false, false}, true},
      {"the user's link to their own file", {true, true, false}, true},
      {"another's link to their own file", {false, true, false}, true},
      {"another's link to someone else's file", {false, false, false}, false},
      {"the user's link to a directory", {true, true, true}, false},
      {"another's link to their own directory", {false, true, true}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MayFollowLink(c.facts), c.follow);
  }
}

// Refused whoever owns it: a second name of the sysop's own file is as
// much a way in as one of an administrator's.
TEST(LinkRules, AFileWithASecondNameIsRefused) {
  EXPECT_TRUE(MayOpenFileWithNames(1));
  EXPECT_FALSE(MayOpenFileWithNames(2));
  EXPECT_FALSE(MayOpenFileWithNames(5));
}

}  // namespace
