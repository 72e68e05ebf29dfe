#include "common/files/windows/link_rules.h"

#include <windows.h>

NameKind KindOfName(std::uint32_t attributes, std::uint32_t reparseTag) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
      (reparseTag == IO_REPARSE_TAG_SYMLINK || reparseTag == IO_REPARSE_TAG_MOUNT_POINT)) {
    return NameKind::kLink;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return NameKind::kDirectory;
  return NameKind::kFile;
}

bool MayFollowLink(const LinkFacts& facts) {
  if (facts.endIsDirectory) return false;
  return facts.linkOwnerTrusted || facts.endHasLinksOwner;
}

bool MayOpenFileWithNames(std::uint32_t names) { return names <= 1; }
