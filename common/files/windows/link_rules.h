#ifndef KAVRO_COMMON_FILES_WINDOWS_LINK_RULES_H_
#define KAVRO_COMMON_FILES_WINDOWS_LINK_RULES_H_

#include <cstdint>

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

// What is known of a link and of the file at its end.
struct LinkFacts {
  // The link's owner is the program's user, SYSTEM or the Administrators.
  bool linkOwnerTrusted = false;
  // The file at its end belongs to the link's owner.
  bool endHasLinksOwner = false;
  bool endIsDirectory = false;
};

// A link is followed only when its owner is trusted or owns the file at
// its end as well (someone else's link leads only to their own files), and
// only to a file. Nothing is ever created through a link.
bool MayFollowLink(const LinkFacts& facts);

// A file with another name besides this one is refused: anyone who may
// write the folder can have made that name, to a file of an
// administrator's or of the sysop's own (a profile's startup script, say)
// for the program to write into. A news file kept elsewhere is reached
// through a link of the sysop's own instead.
bool MayOpenFileWithNames(std::uint32_t names);

#endif  // KAVRO_COMMON_FILES_WINDOWS_LINK_RULES_H_
