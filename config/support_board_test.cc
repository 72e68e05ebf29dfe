// The exit screen of a build for a board that passes KAVRO on: this test is
// built with a KAVRO_SUPPORT_BOARD that holds quotes, a semicolon, a
// backslash and the like, made into a compile definition as the build makes
// a board's name.

#include <gtest/gtest.h>

#include <string>

#include "config/menu_commands.h"
#include "config/product_texts.h"
#include "tests/support/config_test_rig.h"
#include "tests/support/screen_files.h"

namespace {

using config_test::Rig;

// What CMakeLists.txt gives this test, spelt out once more.
const std::string kBoard = "The Dragon's \"Lair\"; 555-0199 \\ 100% $HOME #1";

TEST(SupportBoardBuild, TheExitScreenNamesTheBoardAndWhereTheCopyCameFrom) {
  ASSERT_EQ(std::string(product_texts::kSupportBoard), kBoard) << "the name changed on its way in";
  Rig rig;
  ShowExitScreen(rig.console);
  // This distribution's exit screen, the board named in its support line,
  // and where the copy came from in place of the two lines of our own.
  const test_support::ScreenFile& file = test_support::ScreenFile::Named("exit_screen");
  Painter want;
  want.screen = file.ToScreen([](const test_support::ScreenFile::Row& row) { return !row.Tagged("own"); });
  file.Fill(want.screen, "support", "Support: " + kBoard);
  want.Put(11, 1, "This copy of KAVRO was passed on by the support board named above,", 11)
      .Put(12, 1, "which answers questions about it.", 11);
  EXPECT_TRUE(SameScreen(rig.console.screen(), want.screen));
  EXPECT_EQ(rig.console.cursor().row, 13);
}

}  // namespace
