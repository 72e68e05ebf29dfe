#ifndef KAVRO_COMMON_FILES_WINDOWS_LINK_TARGETS_H_
#define KAVRO_COMMON_FILES_WINDOWS_LINK_TARGETS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/files/file_system.h"

// What Windows tells of a name, in the terms the walk's rules read
// (link_judge.h): what kind of name it is, where a symbolic link or a
// junction leads, and whether a folder's access list lets others than the
// trusted change its entries. Read from what the handles give, without a
// decision of its own.

enum class NameKind {
  kFile,  // a file, also one with a reparse point of another kind (a cloud file's placeholder)
  kLink,  // a symbolic link or a junction (mount point): leads elsewhere
  kDirectory,
};

// The kind of the name itself, from what FileAttributeTagInfo tells of it
// when it is opened as itself (FILE_FLAG_OPEN_REPARSE_POINT).
NameKind KindOfName(std::uint32_t attributes, std::uint32_t reparseTag);

// What GetFileType says of a handle, as the kind of its name: only a file
// on disk is a regular file.
EntryKind KindOfFileType(std::uint32_t fileType);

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
struct FolderWay {
  std::wstring root;
  std::vector<std::wstring> components;
};

// The components of a relative path, split at backslashes (and at
// slashes, which Windows takes for them); empty ones and "." are left out.
std::vector<std::wstring> ComponentsOf(std::wstring_view path);

// The way a full path names (a folder's, as GetCurrentDirectoryW gives it:
// "C:\games\lord", "\\server\share\lord", or already "\\?\..."); nothing
// for a path of another form.
std::optional<FolderWay> WayOfFullPath(const std::wstring& path);

// Where a link's target leads: an absolute one ("\??\C:\bbs\news") from
// its own root; a relative one from `from`, the way to the link's folder
// (from that folder's drive root where the target begins with "\").
// Nothing for a target of another form (a device's name).
std::optional<FolderWay> WayOfTarget(const LinkTarget& target, const FolderWay& from);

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

#endif  // KAVRO_COMMON_FILES_WINDOWS_LINK_TARGETS_H_
