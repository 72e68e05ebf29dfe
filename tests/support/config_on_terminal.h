#ifndef KAVRO_TESTS_SUPPORT_CONFIG_ON_TERMINAL_H_
#define KAVRO_TESTS_SUPPORT_CONFIG_ON_TERMINAL_H_

// What the tests of KAVROCFG on a terminal share: a game directory whose
// guide has been read, the text a data file stores, the main menu as the
// sysop sees it, and the way from the menu to message A's prompt.
//
//   ScratchDir dir;
//   PrepareConfig(dir, {"Hello"});
//   PtySession s({KAVROCFG_BINARY}, {.directory = dir.path()});
//   ASSERT_TRUE(s.WaitForInputWait());
//   EXPECT_EQ(CompareWithModel(s.screen(), MenuModel({"Hello"})), "");
//   ASSERT_TRUE(OpenMessageA(s));
//   ...
//   EXPECT_EQ(FirstText(dir, "KAVRO.DAT"), "New");

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/console/screen.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_dir.h"

// The text of record 1, or nullopt when the file holds none.
std::optional<std::string> FirstText(const test_support::ScratchDir& dir, std::string_view name);

// The main menu as the sysop sees it with these messages (at most seven)
// and a chance of 0: config_test::ExpectedMenu (tests/support/expected_menu.h).
Screen MenuModel(const std::vector<std::string>& messages);

// A directory where the guide has been read, with these messages.
void PrepareConfig(const test_support::ScratchDir& dir, const std::vector<std::string>& messages);

// From the menu to the prompt of message A.
testing::AssertionResult OpenMessageA(PtySession& s);

#endif  // KAVRO_TESTS_SUPPORT_CONFIG_ON_TERMINAL_H_
