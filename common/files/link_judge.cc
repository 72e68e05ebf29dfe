#include "common/files/link_judge.h"

const char* NotARegularFile(EntryKind kind) {
  switch (kind) {
    case EntryKind::kRegular:
      return nullptr;
    case EntryKind::kFifo:
      return "a FIFO, not a regular file";
    case EntryKind::kCharacterDevice:
      return "a character device, not a regular file";
    case EntryKind::kBlockDevice:
      return "a block device, not a regular file";
    case EntryKind::kSocket:
      return "a socket, not a regular file";
    case EntryKind::kDirectory:
    case EntryKind::kLink:
    case EntryKind::kOther:
      break;
  }
  return "not a regular file";
}

// Anyone who may write a directory can give a file of someone else's one
// more name there (where the system lets them), a file of root's or a link
// of root's among them, one of the program's own user's as well: a second
// name of the sysop's ~/.ssh/authorized_keys would have the poster append
// to it. This holds in every directory on the way, not only in the game's:
// a link of root's into the board user's directory leads to what the board
// user keeps there.
bool MadeByATrustedHand(FileSystem& system, const Writers& directory, const Looked& entry) {
  return !directory.othersMayWrite && (directory.owner == entry.owner || system.Trusted(directory.owner));
}

const char* NamesRule(Names names) {
  switch (names) {
    case Names::kOne:
      return nullptr;
    case Names::kMore:
      break;
    case Names::kUncountedUnreadable:
      return rules::kUncountedNames;
    case Names::kUncountedWithoutProc:
      return rules::kNamesUncountedWithoutProc;
    case Names::kUncountedTooDeep:
      return rules::kNamesUncountedTooDeep;
    case Names::kUncountedChanging:
      return rules::kChangingName;
  }
  return rules::kSecondName;
}

const char* LinkJudge::LinkFollowed(const Writers& directory, bool directoryTrusted, const Looked& link,
                                    bool linkTrusted, bool theName, bool toDirectory, std::size_t restAfter) {
  if (directory.othersMayMove) return rules::kLinkInSharedDirectory;
  // The directory owner's condition first, so that the link owner's own,
  // judged first, names the refusal where both fail.
  if (!directoryTrusted) ends_.push_back({directory.owner, rules::kLinkInOthersDirectory, restAfter});
  if (!linkTrusted) {
    const char* rule = !theName      ? rules::kUntrustedLinkOnTheWay
                       : toDirectory ? rules::kUntrustedDirectoryLink
                                     : rules::kUntrustedLink;
    ends_.push_back({link.owner, rule, restAfter});
  }
  return nullptr;
}

const char* LinkJudge::Reached(const Owner& owner, std::size_t rest) {
  while (EndsALink(rest)) {
    const LinkEnd& end = ends_.back();
    if (owner.empty() || end.owner != owner) return end.rule;
    ends_.pop_back();
  }
  return nullptr;
}
