#ifndef KAVRO_TESTS_SUPPORT_EXPECTED_MENU_H_
#define KAVRO_TESTS_SUPPORT_EXPECTED_MENU_H_

// KAVROCFG's main menu as a test expects it, cell by cell, from its screen
// file (tests/screens/main_menu.screen): for the screens of the tests that
// drive the program on a fake console and for what a real terminal shows.

#include <functional>
#include <string>
#include <string_view>

#include "common/console/screen.h"
#include "common/files/news_config.h"
#include "tests/support/screen_files.h"
#include "tests/support/screen_matchers.h"

namespace config_test {

using Messages = NewsMessages;

inline const test_support::ScreenFile& MenuFile() { return test_support::ScreenFile::Named("main_menu"); }

// The menu as its drawing leaves it at the prompt. paintMessages puts the
// messages where they land; the rows tagged tail start at tailRow and
// cover them, and the letters cover both, as the drawing's order has it.
inline Screen ExpectedMenu(const std::function<void(Painter&)>& paintMessages, std::string_view chance,
                           int tailRow = 11) {
  using test_support::PutRow;
  const test_support::ScreenFile& menu = MenuFile();
  const auto tail = menu.Tagged("tail");
  const int rowsDown = tailRow - tail.front().number;
  Painter p;
  for (const auto& row : menu.rows())
    if (!row.Tagged("tail")) PutRow(p.screen, row.number, row);
  paintMessages(p);
  for (const auto& row : tail) PutRow(p.screen, row.number + rowsDown, row);
  menu.Fill(p.screen, "chance", chance, rowsDown);
  for (const auto& row : menu.Tagged("letter")) PutRow(p.screen, row.number, row);
  return p.screen;
}

// Each message in its own row, where its slot is.
inline Screen ExpectedMenu(const Messages& messages, std::string_view chance) {
  return ExpectedMenu(
      [&](Painter& p) {
        for (int k = 1; k <= kMessageCount; ++k)
          MenuFile().Fill(p.screen, "message" + std::to_string(k), messages[k - 1]);
      },
      chance);
}

inline bool IsMainMenu(const Screen& screen) {
  return screen.RowText(3).starts_with(MenuFile().At(3).text + " ");
}

}  // namespace config_test

#endif  // KAVRO_TESTS_SUPPORT_EXPECTED_MENU_H_
