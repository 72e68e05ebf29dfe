// The walk to a game file and its rules on links, against the fake of the
// system's primitives; the same walk on the real systems is tested in
// posix/posix_names_test.cc and under Wine.

#include "common/files/path_walk.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/files/link_judge.h"
#include "tests/support/fake_file_system.h"

namespace {

using test_support::FakeFileSystem;

// Root runs the programs in the board user's directory /home/bbs/lord,
// whose parent is the board user's too; /srv is root's, /srv/private
// holds root's secret.
void Furnish(FakeFileSystem& files) {
  files.RunAsRoot();
  files.Directory("/srv/private", "root");
  files.File("/srv/private/secret", "root", "root's secret");
  files.File("/srv/notice", "root", "root's notice");
  files.Directory("/home/bbs/lord", "bbs");
  files.File("/home/bbs/mine", "bbs", "bbs's file");
  files.ChangeTo("/home/bbs/lord");
}

std::string WhatItGave(FakeFileSystem& files, const Result<FileHandle>& opened) {
  if (!opened) {
    const OsError& error = opened.error();
    return std::to_string(error.code) + (error.rule.empty() ? "" : ": " + std::string(error.rule));
  }
  char bytes[64];
  const Result<std::size_t> got = files.ReadAt(*opened, 0, bytes, sizeof bytes);
  [[maybe_unused]] const Status closed = files.Close(*opened);
  return got ? std::string(bytes, *got) : "<unreadable>";
}

std::string Refused(int code, const char* rule = nullptr) {
  return std::to_string(code) + (rule != nullptr ? std::string(": ") + rule : "");
}

TEST(PathWalk, FollowsALinkOrTakesANameOnlyWhereItMay) {
  using F = FakeFileSystem;
  const std::string denied = std::to_string(F::kDeniedCode) + ": ";
  struct Case {
    const char* what;
    std::function<void(F&)> make;  // puts KAVRO.DAT into the game directory
    std::string opened;            // the bytes, or the refusal
  };
  const Case cases[] = {
      {"the board user's own file", [](F& f) { f.File("KAVRO.DAT", "bbs", "records"); }, "records"},
      {"root's link in root's directory to root's file",
       [](F& f) {
         f.ChangeTo("/srv");
         f.Link("KAVRO.DAT", "root", "private/secret");
       },
       "root's secret"},
      {"the board user's link to its own file", [](F& f) { f.Link("KAVRO.DAT", "bbs", "../mine"); },
       "bbs's file"},
      {"the board user's link to root's file",
       [](F& f) { f.Link("KAVRO.DAT", "bbs", "/srv/private/secret"); },
       Refused(F::kDeniedCode, rules::kUntrustedLink)},
      {"the board user's link to its own link to root's file",
       [](F& f) {
         f.Link("/home/bbs/news", "bbs", "/srv/private/secret");
         f.Link("KAVRO.DAT", "bbs", "../news");
       },
       Refused(F::kDeniedCode, rules::kUntrustedLinkOnTheWay)},
      {"root's link in the board user's directory to root's file",
       [](F& f) { f.Link("KAVRO.DAT", "root", "/srv/private/secret"); },
       Refused(F::kDeniedCode, rules::kLinkInOthersDirectory)},
      {"root's link in the board user's directory to the board user's file",
       [](F& f) { f.Link("KAVRO.DAT", "root", "../mine"); }, "bbs's file"},
      {"root's link in root's directory through the board user's link to root's file",
       [](F& f) {
         f.ChangeTo("/srv");
         f.Link("/home/bbs/up", "bbs", "/srv");
         f.Link("KAVRO.DAT", "root", "/home/bbs/up/private/secret");
       },
       Refused(F::kDeniedCode, rules::kUntrustedLinkOnTheWay)},
      {"root's link in a directory that others may write",
       [](F& f) {
         f.At(".").othersMayWrite = true;
         f.Link("KAVRO.DAT", "bbs", "../mine");
       },
       Refused(F::kDeniedCode, rules::kLinkInSharedDirectory)},
      {"root's link in root's sticky directory that all may write",
       [](F& f) {
         f.Directory("/tmp", "root", true);
         f.At("/tmp").sticky = true;
         f.ChangeTo("/tmp");
         f.Link("KAVRO.DAT", "root", "/srv/notice");
       },
       "root's notice"},
      {"a second name of root's file in the board user's directory",
       [](F& f) { f.SecondName("/srv/private/secret", "KAVRO.DAT"); },
       Refused(F::kDeniedCode, rules::kSecondName)},
      {"a second name of root's file in a directory only root may write",
       [](F& f) {
         f.ChangeTo("/srv");
         f.SecondName("/srv/private/secret", "KAVRO.DAT");
       },
       "root's secret"},
      {"links that lead round in a loop", [](F& f) { f.Link("KAVRO.DAT", "bbs", "KAVRO.DAT"); },
       Refused(F::kLoopCode)},
      {"a link to a missing file", [](F& f) { f.Link("KAVRO.DAT", "bbs", "gone"); },
       Refused(F::kMissingCode, rules::kLinkToNothing)},
      {"a directory", [](F& f) { f.Directory("KAVRO.DAT", "bbs"); }, Refused(F::kADirectoryCode)},
      {"a link to the root", [](F& f) { f.Link("KAVRO.DAT", "root", "/"); },
       Refused(F::kDeniedCode, rules::kLinkInOthersDirectory)},
      {"a socket", [](F& f) { f.Special("KAVRO.DAT", EntryKind::kSocket); },
       Refused(F::kDeniedCode, "a socket, not a regular file")},
      {"a block device behind root's link",
       [](F& f) {
         f.Special("/srv/disk", EntryKind::kBlockDevice);
         f.ChangeTo("/srv");
         f.Link("KAVRO.DAT", "root", "disk");
       },
       Refused(F::kDeniedCode, "a block device, not a regular file")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFileSystem files;
    Furnish(files);
    c.make(files);
    EXPECT_EQ(WhatItGave(files, OpenGameFile(files, "KAVRO.DAT", Access::kReadWrite)), c.opened);
    EXPECT_EQ(files.OpenHandles(), 0u) << "the walk left a handle open";
    EXPECT_EQ(files.Bytes("/srv/private/secret"), "root's secret");
  }
}

// Where its names cannot be counted (no /proc), an entry of someone else's
// directory that others may write is refused, saying so; elsewhere the
// count is not needed.
TEST(PathWalk, NamesThatCannotBeCountedAreSaidSo) {
  FakeFileSystem files;
  Furnish(files);
  files.withoutProc = true;
  files.Directory("/srv/shared", "root", true);
  files.File("/srv/shared/KAVRO.DAT", "root", "root's records");
  files.File("KAVRO.DAT", "bbs", "bbs's records");
  EXPECT_EQ(WhatItGave(files, OpenGameFile(files, "/srv/shared/KAVRO.DAT", Access::kRead)),
            Refused(FakeFileSystem::kDeniedCode, rules::kNamesUncountedWithoutProc));
  EXPECT_EQ(WhatItGave(files, OpenGameFile(files, "KAVRO.DAT", Access::kRead)), "bbs's records");
}

// A file made by the walk is made where its name is, never at the end of a
// link, nor over any name that is there.
TEST(PathWalk, AFileIsMadeOnlyWhereItsNameIs) {
  FakeFileSystem files;
  Furnish(files);
  files.Link("lognow.txt", "bbs", "/srv/private/news");
  files.File("KAVRO.DAT", "bbs");
  EXPECT_EQ(WhatItGave(files, CreateGameFile(files, "lognow.txt", Access::kReadWrite)),
            Refused(FakeFileSystem::kExistsCode));
  EXPECT_EQ(WhatItGave(files, CreateGameFile(files, "KAVRO.DAT", Access::kReadWrite)),
            Refused(FakeFileSystem::kExistsCode));
  EXPECT_FALSE(files.Exists("/srv/private/news"));
  EXPECT_EQ(WhatItGave(files, CreateGameFile(files, "Kavro3.dat", Access::kReadWrite)), "");
  EXPECT_EQ(files.OwnerOf("Kavro3.dat"), "bbs");
}

// The directory a command line names, by the same rules: every link on
// the way judged, a file refused.
TEST(PathWalk, ReachesTheNamedDirectoryOnlyWhereItMay) {
  using F = FakeFileSystem;
  struct Case {
    const char* what;
    std::function<void(F&)> make;
    std::string name;
    std::string reached;  // the directory's owner and its first name, or the refusal
  };
  const Case cases[] = {
      {"the board user's directory", [](F&) {}, "/home/bbs/lord", "lognow.txt"},
      {"the current directory", [](F&) {}, ".", "lognow.txt"},
      {"up and down again", [](F&) {}, "../lord/../lord", "lognow.txt"},
      {"root's link in root's directory", [](F& f) { f.Link("/srv/door", "root", "/home/bbs/lord"); },
       "/srv/door", "lognow.txt"},
      {"the board user's link to its own directory", [](F& f) { f.Link("/home/bbs/today", "bbs", "lord"); },
       "/home/bbs/today", "lognow.txt"},
      {"the board user's link to root's directory",
       [](F& f) { f.Link("/home/bbs/lord2", "bbs", "/srv/private"); }, "/home/bbs/lord2",
       Refused(F::kDeniedCode, rules::kUntrustedDirectoryLink)},
      {"the board user's link on the way to root's directory",
       [](F& f) { f.Link("/home/bbs/up", "bbs", "/srv"); }, "/home/bbs/up/private",
       Refused(F::kDeniedCode, rules::kUntrustedLinkOnTheWay)},
      {"a file", [](F&) {}, "/home/bbs/lord/lognow.txt", Refused(F::kNotADirectoryCode)},
      {"a missing directory", [](F&) {}, "/home/bbs/gone", Refused(F::kMissingCode)},
      {"no name at all", [](F&) {}, "", Refused(F::kMissingCode)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFileSystem files;
    Furnish(files);
    files.File("/home/bbs/lord/lognow.txt", "bbs");
    c.make(files);
    {
      Result<Place> place = ReachGameDirectory(files, c.name);
      std::string reached;
      if (!place) {
        reached =
            Refused(place.error().code, place.error().rule.empty() ? nullptr : place.error().rule.data());
      } else {
        [[maybe_unused]] const Status entered = files.EnterPlace(*place);
        reached = files.Exists("lognow.txt") ? "lognow.txt" : "<another directory>";
      }
      EXPECT_EQ(reached, c.reached);
    }
    EXPECT_EQ(files.OpenHandles(), 0u);
  }
}

}  // namespace
