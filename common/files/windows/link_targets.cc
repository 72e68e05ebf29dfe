#include "common/files/windows/link_targets.h"

#include <windows.h>

#include <cstring>

NameKind KindOfName(std::uint32_t attributes, std::uint32_t reparseTag) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
      (reparseTag == IO_REPARSE_TAG_SYMLINK || reparseTag == IO_REPARSE_TAG_MOUNT_POINT)) {
    return NameKind::kLink;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return NameKind::kDirectory;
  return NameKind::kFile;
}

EntryKind KindOfFileType(std::uint32_t fileType) {
  switch (fileType) {
    case FILE_TYPE_DISK:
      return EntryKind::kRegular;
    case FILE_TYPE_CHAR:
      return EntryKind::kCharacterDevice;
    case FILE_TYPE_PIPE:
      return EntryKind::kFifo;
    default:
      return EntryKind::kOther;
  }
}

bool OthersMayChangeEntries(const std::vector<AccessEntry>& entries, bool noList) {
  if (noList) return true;
  // Adding, removing or renaming an entry, or the right to grant that.
  constexpr std::uint32_t kChangesEntries = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD |
                                            WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
  for (const AccessEntry& entry : entries) {
    if (entry.allows && !entry.inheritOnly && !entry.trusted && (entry.mask & kChangesEntries) != 0)
      return true;
  }
  return false;
}

namespace {

std::uint16_t Word(const unsigned char* at) { return static_cast<std::uint16_t>(at[0] | at[1] << 8); }
std::uint32_t Long(const unsigned char* at) {
  return Word(at) | static_cast<std::uint32_t>(Word(at + 2)) << 16;
}

// The components of a path after its root, split at backslashes (and at
// slashes, which Windows takes for them in a link's target); empty ones and
// "." are left out.
void AddComponents(std::wstring_view path, std::vector<std::wstring>& components) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of(L"\\/", start);
    if (end == std::wstring_view::npos) end = path.size();
    const std::wstring_view part = path.substr(start, end - start);
    if (!part.empty() && part != L".") components.emplace_back(part);
    start = end + 1;
  }
}

// "\\?\C:\x", "\\?\UNC\server\share\x", "\\?\Volume{...}\x" as a way.
std::optional<FolderWay> WayOfLongPath(std::wstring_view path) {
  constexpr std::wstring_view kLong = L"\\\\?\\";
  if (path.substr(0, kLong.size()) != kLong) return std::nullopt;
  std::wstring_view rest = path.substr(kLong.size());
  std::size_t rootLength = 0;
  if (rest.size() >= 2 && rest[1] == L':' &&
      ((rest[0] >= L'A' && rest[0] <= L'Z') || (rest[0] >= L'a' && rest[0] <= L'z'))) {
    if (rest.size() > 2 && rest[2] != L'\\') return std::nullopt;
    rootLength = 2;
  } else if (rest.substr(0, 4) == L"UNC\\") {
    const std::size_t server = rest.find(L'\\', 4);
    if (server == std::wstring_view::npos || server == 4) return std::nullopt;
    const std::size_t share = rest.find(L'\\', server + 1);
    rootLength = share == std::wstring_view::npos ? rest.size() : share;
    if (rootLength == server + 1) return std::nullopt;
  } else if (rest.substr(0, 7) == L"Volume{") {
    const std::size_t close = rest.find(L'}');
    if (close == std::wstring_view::npos) return std::nullopt;
    rootLength = close + 1;
  } else {
    return std::nullopt;
  }
  FolderWay way;
  way.root = std::wstring(kLong) + std::wstring(rest.substr(0, rootLength)) + L"\\";
  AddComponents(rest.substr(rootLength), way.components);
  return way;
}

}  // namespace

std::vector<std::wstring> ComponentsOf(std::wstring_view path) {
  std::vector<std::wstring> components;
  AddComponents(path, components);
  return components;
}

std::optional<LinkTarget> ParseLinkTarget(const unsigned char* data, std::size_t size) {
  constexpr std::size_t kHeader = 8;
  if (data == nullptr || size < kHeader + 8) return std::nullopt;
  const std::uint32_t tag = Long(data);
  std::size_t buffer = kHeader + 8;  // after the four offsets and lengths
  bool relative = false;
  if (tag == IO_REPARSE_TAG_SYMLINK) {
    if (size < kHeader + 12) return std::nullopt;
    relative = (Long(data + kHeader + 8) & SYMLINK_FLAG_RELATIVE) != 0;
    buffer += 4;  // the flags
  } else if (tag != IO_REPARSE_TAG_MOUNT_POINT) {
    return std::nullopt;
  }
  const std::size_t offset = Word(data + kHeader), length = Word(data + kHeader + 2);
  if (length == 0 || length % 2 != 0 || buffer + offset + length > size) return std::nullopt;
  LinkTarget target;
  target.relative = relative;
  target.path.resize(length / 2);
  for (std::size_t i = 0; i < length / 2; ++i) {
    target.path[i] = static_cast<wchar_t>(Word(data + buffer + offset + 2 * i));
  }
  return target;
}

std::optional<FolderWay> WayOfFullPath(const std::wstring& path) {
  if (path.rfind(L"\\\\?\\", 0) == 0) return WayOfLongPath(path);
  if (path.rfind(L"\\\\", 0) == 0) return WayOfLongPath(L"\\\\?\\UNC\\" + path.substr(2));
  return WayOfLongPath(L"\\\\?\\" + path);
}

std::optional<FolderWay> WayOfTarget(const LinkTarget& target, const FolderWay& from) {
  if (!target.relative) {
    // An absolute target names the object manager's form of a path.
    if (target.path.rfind(L"\\??\\", 0) != 0) return std::nullopt;
    return WayOfLongPath(L"\\\\?\\" + target.path.substr(4));
  }
  FolderWay way;
  way.root = from.root;
  if (!target.path.empty() && (target.path[0] == L'\\' || target.path[0] == L'/')) {
    // From the drive's root: the root of the way, without its components.
  } else {
    way.components = from.components;
  }
  AddComponents(target.path, way.components);
  return way;
}
