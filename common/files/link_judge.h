#ifndef KAVRO_COMMON_FILES_LINK_JUDGE_H_
#define KAVRO_COMMON_FILES_LINK_JUDGE_H_

// The rules by which the walk (path_walk.h) takes or refuses what it meets
// on the way to a game file or to the game directory, on every system.
// Whoever may write a directory on the way must not be able to steer a
// program run by root (or an Administrator, or anyone else) into a file
// that they could not read or write themselves:
// - A link is followed only when its owner is the program's user or the
//   system's own (root; SYSTEM, the Administrators), or owns what it leads
//   to as well; and so must every link that such a link leads through. A
//   trusted owner's link lends nothing to what it leads into: the links
//   beyond it, and the file at its end in its own directory, are judged
//   the same way.
// - In a directory that someone else may write, anyone's link (root's, the
//   program's user's own) leads only to what that directory's owner owns,
//   and in one whose group or others may move its entries (not sticky) no
//   link is followed: whoever may rename or swap its entries could make a
//   trusted link stand for another name there (root's link to root's news
//   file as Kavro3.dat).
// - An entry (the file, or a link on the way) that has another name
//   besides this one (a hard link) is refused unless the one who can have
//   made it, its directory's owner when no one else may write that
//   directory, is the program's user, the system's own or the entry's
//   owner. The program's own file is no exception: a second name of it (of
//   ~/.ssh/authorized_keys) is a way into it for whoever else may write
//   the directory.
// - Only a regular file is opened: a FIFO, a device or a socket is refused
//   before anything opens it.
// Directories on the way are not held to their owners otherwise (a
// root-made directory in the board user's home must keep working): a
// directory has one name, no second one can be made, and moving it into
// another directory needs the right to write it, so a directory of someone
// else's reaches the way only under a new name in the directory it already
// was in.

#include <cstddef>
#include <vector>

#include "common/files/file_system.h"

// The rules' refusals, as the diagnostic line names them.
namespace rules {
inline constexpr char kUntrustedLink[] = "a link of another user's to a file not theirs";
inline constexpr char kUntrustedDirectoryLink[] = "a link of another user's to a directory not theirs";
inline constexpr char kUntrustedLinkOnTheWay[] = "a link of another user's on the way, to what is not theirs";
inline constexpr char kLinkInOthersDirectory[] = "a link in another user's directory, to what is not theirs";
inline constexpr char kLinkInSharedDirectory[] = "a link in a directory that its group or others may write";
inline constexpr char kSecondName[] = "a second name (hard link) in a directory that others may write";
inline constexpr char kUncountedNames[] =
    "a file whose names cannot be counted, in a directory that cannot be read";
inline constexpr char kNamesUncountedWithoutProc[] =
    "a file or link in a directory that others may write, whose names cannot be counted without /proc";
inline constexpr char kNamesUncountedTooDeep[] =
    "a file or link in a directory that others may write, whose names cannot be counted at this depth";
inline constexpr char kLinkToNothing[] = "a link to a missing file, which is not created through it";
inline constexpr char kChangingName[] = "a name that kept changing while it was looked at";
}  // namespace rules

// What the entry is when it is no regular file, as a refusal's rule;
// nullptr for a regular file. Only a regular file holds records or news,
// and opening anything else can have effects of its own (a device's, a
// FIFO's).
const char* NotARegularFile(EntryKind kind);

// Whether `entry`, of the directory `writers` tell of, can be taken as
// that directory's own without counting its names: the only one who can
// have made it there is the program's user, the system's own or its owner.
bool MadeByATrustedHand(FileSystem& system, const Writers& directory, const Looked& entry);

// The rule that refuses an entry with these names; nullptr for one name.
const char* NamesRule(Names names);

// The links that a walk follows, and what they leave to be met: the judge
// is told of each link followed, with the count of components left once
// its target is used up, and of each entry reached, with the count left.
class LinkJudge {
 public:
  // A link of `link`'s owner (trusted: `linkTrusted`) in the directory
  // `writers` tell of (whose owner is trusted: `directoryTrusted`) is to be
  // followed; `theName`: the name's own last component, reached through no
  // link (`toDirectory`: the name is of a directory). nullptr, or the rule
  // that refuses to follow it.
  const char* LinkFollowed(const Writers& directory, bool directoryTrusted, const Looked& link,
                           bool linkTrusted, bool theName, bool toDirectory, std::size_t restAfter);
  // Whether the entry reached with `rest` components left ends a link.
  bool EndsALink(std::size_t rest) const { return !ends_.empty() && ends_.back().restAfter == rest; }
  // The entry (of `owner`) reached with `rest` components left: nullptr,
  // or the rule that refuses it.
  const char* Reached(const Owner& owner, std::size_t rest);

 private:
  struct LinkEnd {
    Owner owner;  // who must own what the link ends at
    const char* rule;
    std::size_t restAfter;
  };
  std::vector<LinkEnd> ends_;
};

#endif  // KAVRO_COMMON_FILES_LINK_JUDGE_H_
