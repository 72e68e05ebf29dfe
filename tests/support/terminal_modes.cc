#include "tests/support/terminal_modes.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/terminal_screen.h"

namespace {

constexpr const char* kModesFile = "stty.before";

}  // namespace

std::vector<std::string> NotingModes(const test_support::ScratchDir& dir,
                                     const std::vector<std::string>& command, const std::string& redirect) {
  // The trailing "sh" becomes $0, so "$@" is exactly the command; exec lets it take the shell's
  // place.
  std::vector<std::string> argv = {
      "/bin/sh", "-c",
      "ulimit -c 0; stty -a < /dev/tty > '" + dir.PathOf(kModesFile) + "'; exec \"$@\"" + redirect, "sh"};
  argv.insert(argv.end(), command.begin(), command.end());
  return argv;
}

void ExpectModesRestored(const PtySession& s, const test_support::ScratchDir& dir) {
  const std::optional<std::string> before = dir.Read(kModesFile);
  ASSERT_TRUE(before.has_value());
  EXPECT_EQ(s.Stty(), *before);
  EXPECT_TRUE(s.screen().cursorVisible());
  EXPECT_EQ(s.screen().cursor(), s.cursorBefore());
  // Some terminals (mlterm) read an OSC up to the next ESC, whatever ends
  // it: each the program sent is followed by a sequence led by ESC, the
  // last one too, so that nothing of the shell's output is lost.
  const std::string& out = s.output();
  for (std::size_t at = out.find("\x1b]"); at != std::string::npos; at = out.find("\x1b]", at + 1)) {
    const std::size_t end = out.find_first_of("\a\x1b", at + 2);
    const std::size_t after = end == std::string::npos ? end : end + (out[end] == '\a' ? 1 : 2);
    EXPECT_TRUE(after < out.size() && out[after] == '\x1b')
        << "an OSC that no ESC follows: " << testing::PrintToString(out.substr(at, 40));
  }
  const std::size_t set = s.output().rfind("\x1b[?1036;1039h");
  if (set != std::string::npos) {
    EXPECT_NE(s.output().find("\x1b[?1036;1039r", set), std::string::npos)
        << "the Meta key's mode not given back";
  }
}
