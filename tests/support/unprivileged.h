#ifndef KAVRO_TESTS_SUPPORT_UNPRIVILEGED_H_
#define KAVRO_TESTS_SUPPORT_UNPRIVILEGED_H_

// The unprivileged user nobody, as whom tests run where a right that root
// has must be missing (CI runs as root), and to whom they give planted
// links. Work done in a child process drops to it itself; a real program is
// started as it through setpriv. Both become the same user and group.

#include <sys/types.h>

#include <string>
#include <vector>

namespace test_support {

inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNogroup = 65534;

// Gives up the rights of the superuser for the rest of the (child) process,
// so that file permissions hold for it: becomes nobody, in nogroup alone.
// True when it worked or was not needed.
bool DropToUnprivilegedUser();

// The command line that runs argv as nobody (uid kNobody, gid kNogroup, no
// supplementary groups).
std::vector<std::string> AsNobody(std::vector<std::string> argv);

// Whether nobody can enter the directory: the whole path must be open to all.
bool NobodyCanEnter(const std::string& directory);

}  // namespace test_support

#endif  // KAVRO_TESTS_SUPPORT_UNPRIVILEGED_H_
