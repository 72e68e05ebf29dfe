#ifndef KAVRO_COMMON_FILES_WINDOWS_LINK_RULES_H_
#define KAVRO_COMMON_FILES_WINDOWS_LINK_RULES_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Whoever may write the game folder must not be able to steer a program
// run by an administrator (or by anyone else) into a file that they could
// not read or write themselves: the Windows counterpart of the POSIX rule
// on links (posix/open_files.h). What is judged here is what open_files.cc
// learns of the name through handles; these rules decide.

enum class NameKind {
  kFile,  // a file, also one with a reparse point of another kind (a cloud file's placeholder)
  kLink,  // a symbolic link or a junction (mount point): leads elsewhere
  kDirectory,
};

// The kind of the name itself, from what FileAttributeTagInfo tells of it
// when it is opened as itself (FILE_FLAG_OPEN_REPARSE_POINT).
NameKind KindOfName(std::uint32_t attributes, std::uint32_t reparseTag);

// Only a file on disk holds records or news: what GetFileType says of an
// opened handle that is anything else (a character device, a pipe) is
// refused by this rule, in the words of the diagnostic line; nullptr for a
// file on disk.
const char* NotAFileOnDisk(std::uint32_t fileType);

// A file with another name besides this one is refused: anyone who may
// write the folder can have made that name, to a file of an
// administrator's or of the sysop's own (a profile's startup script, say)
// for the program to write into. A news file kept elsewhere is reached
// through a link of the sysop's own instead.
bool MayOpenFileWithNames(std::uint32_t names);

// What a symbolic link or a junction leads to, from its reparse data
// (FSCTL_GET_REPARSE_POINT): the target as stored (its substitute name),
// and whether it is taken from the link's folder.
struct LinkTarget {
  std::wstring path;
  bool relative = false;
};
std::optional<LinkTarget> ParseLinkTarget(const unsigned char* data, std::size_t size);

// A way through the folders: the root it starts at, in the form that
// takes the path as it is ("\\?\C:\", "\\?\UNC\server\share\",
// "\\?\Volume{...}\"), and the components after it, in order; ".."
// stays a component, to be taken back lexically as Windows takes a link's.
struct Way {
  std::wstring root;
  std::vector<std::wstring> components;
};

// The way a full path names (a folder's, as GetCurrentDirectoryW gives it:
// "C:\games\lord", "\\server\share\lord", or already "\\?\..."); nothing
// for a path of another form.
std::optional<Way> WayOfFullPath(const std::wstring& path);

// Where a link's target leads: an absolute one ("\??\C:\bbs\news") from
// its own root; a relative one from `from`, the way to the link's folder
// (from that folder's drive root where the target begins with "\").
// Nothing for a target of another form (a device's name).
std::optional<Way> WayOfTarget(const LinkTarget& target, const Way& from);

// One entry of a folder's access list, as the rule on links reads it.
struct AccessEntry {
  bool allows = false;       // an allowing entry (a denying one is left out: it gives nobody anything)
  bool inheritOnly = false;  // only for what is made in the folder, not the folder itself
  bool trusted = false;      // for the program's user, SYSTEM, the Administrators or the folder's owner
  std::uint32_t mask = 0;
};

// Whether the access list lets anyone but the trusted and the folder's
// owner add, remove or rename the folder's entries (or take the list or
// the folder over). A folder without a list (`noList`) lets everyone.
bool OthersMayChangeEntries(const std::vector<AccessEntry>& entries, bool noList);

// Who may change the entries of the folder a link is in, for the rule on
// links: its owner, and whether anyone else may.
struct FolderWriters {
  std::vector<unsigned char> owner;  // the SID, as its bytes; empty where Windows does not say
  bool ownerTrusted = false;
  bool othersMayChange = true;
};

// The same rule as on POSIX for every link met on the way from the game
// folder to the file (or to the folder a command line names), not only the
// name's own: a link whose owner is not trusted must lead to something of
// its owner's, and so must each link it leads through; a trusted owner's
// link lends nothing to what lies beyond it; and in a folder that someone
// other than the program's user, SYSTEM and the Administrators may change,
// any link (a trusted one too) leads only to what the folder's owner owns,
// or, where the access list lets others than its owner change its entries,
// nowhere: whoever may rename or swap its entries could make a trusted link
// stand for another of the game's names. The walk tells each link it
// follows and each entry it reaches, with the count of components still to
// go; the judge says when a link may not be followed at all, or an entry
// ends a link it may not end.
class WayJudge {
 public:
  using Owner = std::vector<unsigned char>;  // the SID, as its bytes

  // A link of `owner` in `folder` is followed; `restAfter`: the count of
  // components left once its target is used up. `isTheName`: the game
  // file's own name (`toFolder`: the folder a command line names). nullptr,
  // or the rule that refuses to follow it.
  const char* LinkFollowed(const Owner& owner, bool ownerTrusted, bool isTheName, std::size_t restAfter,
                           const FolderWriters& folder, bool toFolder = false);
  // Whether the entry reached with `rest` components left ends a link.
  bool EndsALink(std::size_t rest) const;
  // The entry (of `owner`) reached with `rest` components left: nullptr, or
  // the rule that refuses it, in the words of the diagnostic line.
  const char* Reached(const Owner& owner, std::size_t rest);

 private:
  struct LinkEnd {
    Owner owner;  // who must own what the link ends at
    const char* rule;
    std::size_t restAfter;
  };
  std::vector<LinkEnd> ends_;
};

// The rules' refusals, as the diagnostic line names them.
inline constexpr char kUntrustedLinkRule[] = "a link of another user's to a file not theirs";
inline constexpr char kUntrustedFolderLinkRule[] = "a link of another user's to a folder not theirs";
inline constexpr char kUntrustedLinkOnTheWayRule[] =
    "a link of another user's on the way, to what is not theirs";
inline constexpr char kLinkInOthersFolderRule[] = "a link in another user's folder, to what is not theirs";
inline constexpr char kLinkInSharedFolderRule[] = "a link in a folder that other users may change";

#endif  // KAVRO_COMMON_FILES_WINDOWS_LINK_RULES_H_
