/*
 * Checks that a program gives the terminal back as it found it. NotingModes builds a shell command
 * that saves the stty settings to a file before the program starts, and ExpectModesRestored later
 * compares that file with the session's present state, so both need the same directory.
 */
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
  EXPECT_EQ(s.screen().cursorShape(), CursorShape::kBlock);
  struct Setting {
    std::string_view set, back;
  };
  for (const Setting& setting :
       {Setting{"\x1b]12;", "\x1b]112\a"}, Setting{"\x1b[?1036;1039h", "\x1b[?1036;1039r"}}) {
    // The search starts from the last setting, so an earlier restore followed by another set does
    // not pass.
    const std::size_t set = s.output().rfind(setting.set);
    if (set != std::string::npos) {
      EXPECT_NE(s.output().find(setting.back, set), std::string::npos)
          << testing::PrintToString(std::string(setting.set)) << " not given back";
    }
  }
}
