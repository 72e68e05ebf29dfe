#include "common/files/link_judge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_file_system.h"

namespace {

std::string Rule(const char* rule) { return rule != nullptr ? rule : ""; }

Looked LinkOf(const Owner& owner) {
  Looked link;
  link.kind = EntryKind::kLink;
  link.owner = owner;
  return link;
}

Writers DirectoryOf(const Owner& owner, bool othersMayWrite = false, bool sticky = false) {
  Writers writers;
  writers.owner = owner;
  writers.othersMayWrite = othersMayWrite;
  writers.othersMayMove = othersMayWrite && !sticky;
  return writers;
}

// Every link on the way, not only the name's own: the walk's order of
// links followed and entries reached, and the judge's verdict at each.
TEST(LinkJudge, EveryLinkOnTheWayIsJudged) {
  const Owner admin = "admin", board = "board", other = "other";
  struct Step {
    enum { kLink, kEntry } kind;
    Owner owner;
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
        {Step::kEntry, admin, false, 0, rules::kUntrustedLinkOnTheWay}}},
      {"the administrator's link through the board user's junction to the administrator's folder",
       {{Step::kLink, admin, true, 0},
        {Step::kLink, board, false, 1},
        {Step::kEntry, admin, false, 1, rules::kUntrustedLinkOnTheWay}}},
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
        {Step::kEntry, admin, false, 0, rules::kUntrustedLink}}},
      {"two links of the board user's ending at one file of its own",
       {{Step::kLink, board, false, 0}, {Step::kLink, board, false, 0}, {Step::kEntry, board, false, 0}}},
      {"another user's link on the way, to the board user's file",
       {{Step::kLink, board, false, 0},
        {Step::kLink, other, false, 0},
        {Step::kEntry, board, false, 0, rules::kUntrustedLinkOnTheWay}}},
      {"an owner the system does not tell",
       {{Step::kLink, board, false, 0}, {Step::kEntry, {}, false, 0, rules::kUntrustedLink}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LinkJudge judge;
    bool first = true;
    for (const Step& step : c.steps) {
      if (step.kind == Step::kLink) {
        // In a directory only the administrator may write.
        EXPECT_EQ(Rule(judge.LinkFollowed(DirectoryOf(admin), true, LinkOf(step.owner), step.trusted, first,
                                          false, step.rest)),
                  "");
        first = false;
      } else {
        EXPECT_EQ(Rule(judge.Reached(step.owner, step.rest)), Rule(step.verdict));
      }
    }
  }
}

// A link in a directory that someone else may write leads only to what
// the directory's owner owns, whoever made it (that someone could rename
// it to another of the game's names); where others may move the
// directory's entries (it is not sticky), no link there is followed at all.
TEST(LinkJudge, ALinkInADirectoryOthersMayWriteLeadsOnlyToTheOwnersOwn) {
  const Owner admin = "admin", board = "board";
  const struct {
    const char* what;
    Owner link;
    bool linkTrusted;
    Writers directory;
    bool directoryTrusted;
    bool toDirectory;
    const char* followed;           // the verdict on following it
    Owner end;                      // the owner of what it ends at
    const char* reached = nullptr;  // the verdict there
  } cases[] = {
      {"the administrator's link in the board user's directory, to the board user's file", admin, true,
       DirectoryOf(board), false, false, nullptr, board},
      {"the administrator's link in the board user's directory, to the administrator's file", admin, true,
       DirectoryOf(board), false, false, nullptr, admin, rules::kLinkInOthersDirectory},
      {"the board user's link in its directory, to its own file", board, false, DirectoryOf(board), false,
       false, nullptr, board},
      {"the board user's link in its directory, to the administrator's file", board, false,
       DirectoryOf(board), false, false, nullptr, admin, rules::kUntrustedLink},
      {"the board user's link in its directory, to the administrator's directory", board, false,
       DirectoryOf(board), false, true, nullptr, admin, rules::kUntrustedDirectoryLink},
      {"the administrator's link in a directory that others may write", admin, true, DirectoryOf(admin, true),
       true, false, rules::kLinkInSharedDirectory, admin},
      {"the administrator's link in a sticky directory that others may write", admin, true,
       DirectoryOf(admin, true, true), true, false, nullptr, admin},
      {"a directory whose owner the system does not tell", admin, true, DirectoryOf({}), false, false,
       nullptr, admin, rules::kLinkInOthersDirectory},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LinkJudge judge;
    const char* followed = judge.LinkFollowed(c.directory, c.directoryTrusted, LinkOf(c.link), c.linkTrusted,
                                              true, c.toDirectory, 0);
    EXPECT_EQ(Rule(followed), Rule(c.followed));
    if (followed != nullptr) continue;
    EXPECT_EQ(Rule(judge.Reached(c.end, 0)), Rule(c.reached));
  }
}

// An entry is its directory's own without a count of its names where only
// a trusted hand, or its own owner's, can have put it there.
TEST(LinkJudge, OnlyWhereOthersMayWriteAreNamesCounted) {
  test_support::FakeFileSystem files("admin");
  Looked boards;
  boards.owner = "board";
  EXPECT_TRUE(MadeByATrustedHand(files, DirectoryOf("admin"), boards));
  EXPECT_TRUE(MadeByATrustedHand(files, DirectoryOf("root"), boards));
  EXPECT_TRUE(MadeByATrustedHand(files, DirectoryOf("board"), boards));
  EXPECT_FALSE(MadeByATrustedHand(files, DirectoryOf("other"), boards));
  EXPECT_FALSE(MadeByATrustedHand(files, DirectoryOf("admin", true), boards));
  EXPECT_FALSE(MadeByATrustedHand(files, DirectoryOf("board", true, true), boards));
}

}  // namespace
