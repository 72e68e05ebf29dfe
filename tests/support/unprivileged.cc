/*
 * Gives up root's rights, either in the running process or through setpriv for a program about to
 * start.
 */
#include "tests/support/unprivileged.h"

#include <grp.h>
#include <unistd.h>

#include "tests/support/child_process.h"

namespace test_support {

bool DropToUnprivilegedUser() {
  if (::geteuid() != 0) return true;
  // Groups go first and the user last: once the user id is dropped, the right to change groups is
  // gone.
  if (::setgroups(0, nullptr) != 0) return false;
  if (::setresgid(kNogroup, kNogroup, kNogroup) != 0) return false;
  if (::setresuid(kNobody, kNobody, kNobody) != 0) return false;
  return ::geteuid() == kNobody;
}

std::vector<std::string> AsNobody(std::vector<std::string> argv) {
  std::vector<std::string> command = {"setpriv", "--reuid=" + std::to_string(kNobody),
                                      "--regid=" + std::to_string(kNogroup), "--clear-groups", "--"};
  command.insert(command.end(), argv.begin(), argv.end());
  return command;
}

bool NobodyCanEnter(const std::string& directory) {
  // Tried in a child, because the drop cannot be undone. access checks the real user id, which the
  // drop changes too.
  return RunInChild([&]() -> std::string {
           if (!DropToUnprivilegedUser()) return "no";
           return ::access(directory.c_str(), X_OK) == 0 ? "yes" : "no";
         }).text == "yes";
}

}  // namespace test_support
