#ifndef KAVRO_TESTS_SUPPORT_EXPECTED_MENU_H_
#define KAVRO_TESTS_SUPPORT_EXPECTED_MENU_H_

// KAVROCFG's main menu as a test expects it, cell by cell: for the screens
// of the tests that drive the program on a fake console and for what a
// real terminal shows.

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "common/console/screen.h"
#include "common/files/news_config.h"
#include "config/product_texts.h"
#include "tests/support/screen_matchers.h"

namespace config_test {

// An expected screen, painted text by text in the order the program draws
// it, so that later text covers earlier text as on the real screen.
using Messages = std::array<std::string, kMessageCount>;

inline constexpr std::string_view kLetters[] = {"A)", "B)", "C)", "D)", "E)", "F)", "G)"};

// The menu as its drawing leaves it at the prompt. paintMessages puts the
// messages where they land; the lines of steps 9 to 13 start at tailRow.
inline Screen ExpectedMenu(const std::function<void(Painter&)>& paintMessages, std::string_view chance,
                           int tailRow = 11) {
  Painter p;
  p.Put(1, 1, product_texts::kTitleLine, 7)
      .Put(2, 1, product_texts::kCreditLine, 2)
      .Put(3, 1, "#   Message", 8);
  for (int k = 1; k <= 7; ++k) p.Put(3 + k, 1, kLetters[k - 1], 2);
  paintMessages(p);
  p.Put(tailRow, 1, " ", 4);
  p.Put(tailRow + 1, 1, "X)", 4).Put(tailRow + 1, 3, " Exit", 12);
  p.Put(tailRow + 2, 1, "H) HELP!!!", 8);
  p.Put(tailRow + 3, 1, "Q) Change Random Chance: Currently ", 14).Put(tailRow + 3, 36, chance, 15);
  p.Put(tailRow + 4, 1, "Z) Enter your Name.", 9);
  for (int k = 1; k <= 7; ++k) p.Put(3 + k, 1, kLetters[k - 1], 14);
  p.Put(18, 1, "? ", 14);
  return p.screen;
}

// Each message in its own row, from column 4.
inline Screen ExpectedMenu(const Messages& messages, std::string_view chance) {
  return ExpectedMenu(
      [&](Painter& p) {
        for (int k = 1; k <= 7; ++k) p.Put(3 + k, 4, messages[k - 1], 10);
      },
      chance);
}

inline bool IsMainMenu(const Screen& screen) { return screen.RowText(3).starts_with("#   Message "); }

}  // namespace config_test

#endif  // KAVRO_TESTS_SUPPORT_EXPECTED_MENU_H_
