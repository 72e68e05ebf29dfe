// The exit screen of a build for a board that passes KAVRO on: this test is
// built with a KAVRO_SUPPORT_BOARD that holds quotes, a semicolon, a
// backslash and the like, made into a compile definition as the build makes
// a board's name.

#include <gtest/gtest.h>

#include <string>

#include "config/menu_commands.h"
#include "config/product_texts.h"
#include "tests/support/config_test_rig.h"

namespace {

using config_test::Rig;

// What CMakeLists.txt gives this test, spelt out once more.
const std::string kBoard = "The Dragon's \"Lair\"; 555-0199 \\ 100% $HOME #1";

TEST(SupportBoardBuild, TheExitScreenNamesTheBoardAndWhereTheCopyCameFrom) {
  ASSERT_EQ(std::string(product_texts::kSupportBoard), kBoard) << "the name changed on its way in";
  Rig rig;
  ShowExitScreen(rig.console);
  const std::string rule(25, '-');
  Painter want;
  want.Put(1, 1, "Thanks for using this fine product!", 10)
      .Put(2, 1, "Written by the KAVRO project", 10)
      .Put(3, 1, rule, 12)
      .Put(4, 1, "Support: " + kBoard, 7)
      .Put(5, 1, "Version 1.0 A", 15)
      .Put(6, 1, rule, 12)
      .Put(7, 1, "|-|", 9)
      .Put(8, 1, "Help by e-mail: none; the README of this distribution answers most questions.", 11)
      .Put(9, 1, "Help by telephone: none; KAVRO.DOC explains every choice of the menu.", 11)
      .Put(10, 1, "Help by post: none; both files come with every copy of KAVRO.", 11)
      .Put(11, 1, "This copy of KAVRO was passed on by the support board named above,", 11)
      .Put(12, 1, "which answers questions about it.", 11);
  EXPECT_TRUE(SameScreen(rig.console.screen(), want.screen));
  EXPECT_EQ(rig.console.cursor().row, 13);
}

}  // namespace
