#include "common/terminal/terminfo.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "tests/support/scratch_dir.h"

namespace {

// A compiled entry: the header, the names, then the booleans, of which
// bce is number 28.
std::string Entry(int magic, const std::string& names, int booleans, bool bce) {
  std::string entry;
  auto put = [&](int v) {
    entry.push_back(static_cast<char>(v & 0xFF));
    entry.push_back(static_cast<char>(v >> 8));
  };
  put(magic);
  put(static_cast<int>(names.size()) + 1);
  put(booleans);
  put(0);
  put(0);
  put(0);
  entry += names;
  entry.push_back('\0');
  for (int i = 0; i < booleans; ++i) entry.push_back(i == 28 && bce ? 1 : i == 1 ? 1 : 0);
  return entry;
}

TEST(TerminfoTest, ReadsTheBackColorEraseFlagOfEitherFormat) {
  EXPECT_TRUE(EntryHasBackColorErase(Entry(0432, "xterm|xterm terminal emulator", 38, true)));
  EXPECT_FALSE(EntryHasBackColorErase(Entry(0432, "screen|VT 100/ANSI X3.64 virtual terminal", 38, false)));
  EXPECT_TRUE(EntryHasBackColorErase(Entry(01036, "foot", 38, true)));
  // Too few booleans to hold it, a wrong magic number, cut short.
  EXPECT_FALSE(EntryHasBackColorErase(Entry(0432, "old", 28, false)));
  EXPECT_FALSE(EntryHasBackColorErase(Entry(0433, "xterm", 38, true)));
  EXPECT_FALSE(EntryHasBackColorErase(Entry(0432, "xterm", 38, true).substr(0, 12 + 6 + 20)));
  EXPECT_FALSE(EntryHasBackColorErase(""));
}

// The entries that come with the system: xterm's and the Linux console's
// have it, screen's and tmux's do not.
TEST(TerminfoTest, KnowsTheSystemsTerminals) {
  if (!TerminalHasBackColorErase("xterm")) GTEST_SKIP() << "no terminfo entry for xterm here";
  EXPECT_TRUE(TerminalHasBackColorErase("linux"));
  EXPECT_FALSE(TerminalHasBackColorErase("screen"));
  EXPECT_FALSE(TerminalHasBackColorErase("no-such-terminal"));
  EXPECT_FALSE(TerminalHasBackColorErase(""));
  EXPECT_FALSE(TerminalHasBackColorErase("../x/xterm"));
}

// $TERMINFO and $TERMINFO_DIRS come before the system's entries, in both
// layouts of a directory; what they lack comes from the system's.
TEST(TerminfoTest, LooksInTheDirectoriesTheEnvironmentNamesFirst) {
  if (!TerminalHasBackColorErase("linux")) GTEST_SKIP() << "no terminfo entry for the Linux console here";
  test_support::ScratchDir dir;
  const std::string own = dir.path() + "/own";
  const std::string list = dir.path() + "/list";
  for (const std::string& d : {own, own + "/s", list, list + "/78"}) ::mkdir(d.c_str(), 0755);
  std::ofstream(own + "/s/screen", std::ios::binary) << Entry(0432, "screen", 38, true);
  std::ofstream(list + "/78/xterm", std::ios::binary) << Entry(0432, "xterm", 38, false);
  ::setenv("TERMINFO", own.c_str(), 1);
  ::setenv("TERMINFO_DIRS", list.c_str(), 1);
  const bool screen = TerminalHasBackColorErase("screen");
  const bool xterm = TerminalHasBackColorErase("xterm");
  const bool console = TerminalHasBackColorErase("linux");
  ::unsetenv("TERMINFO");
  ::unsetenv("TERMINFO_DIRS");
  EXPECT_TRUE(screen);
  EXPECT_FALSE(xterm);
  EXPECT_TRUE(console);  // in neither: the system's
}

}  // namespace
