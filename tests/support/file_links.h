#ifndef KAVRO_TESTS_SUPPORT_FILE_LINKS_H_
#define KAVRO_TESTS_SUPPORT_FILE_LINKS_H_

// Names planted in a game directory, as the cases of links and owners make
// them: a symbolic link, a second name of a file (a hard link), a name given
// to another user. Each throws when the system refuses.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

namespace test_support {

namespace file_links_detail {
[[noreturn]] inline void Refused(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}
}  // namespace file_links_detail

// Gives the entry itself (a link, not what it leads to) to a user and that
// user's group.
inline void GiveTo(const std::string& path, uid_t user) {
  if (::lchown(path.c_str(), user, user) != 0) file_links_detail::Refused("cannot give away " + path);
}

// A symbolic link `name` that leads to `target`, given to `owner` where
// one is named.
inline void MakeSymlink(const std::string& target, const std::string& name,
                        std::optional<uid_t> owner = std::nullopt) {
  if (::symlink(target.c_str(), name.c_str()) != 0) file_links_detail::Refused("cannot link " + name);
  if (owner) GiveTo(name, *owner);
}

// One more name for `existing`; a symbolic link gets a second name itself,
// not its target.
inline void MakeHardLink(const std::string& existing, const std::string& name) {
  if (::linkat(AT_FDCWD, existing.c_str(), AT_FDCWD, name.c_str(), 0) != 0) {
    file_links_detail::Refused("cannot make the hard link " + name);
  }
}

}  // namespace test_support

#endif  // KAVRO_TESTS_SUPPORT_FILE_LINKS_H_
