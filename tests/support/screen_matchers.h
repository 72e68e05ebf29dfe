#ifndef KAVRO_TESTS_SUPPORT_SCREEN_MATCHERS_H_
#define KAVRO_TESTS_SUPPORT_SCREEN_MATCHERS_H_

// For tests: two screens compared cell by cell, character and colour, with
// the first differing cells and the differing rows named on failure; and a
// painter to build the screen a test expects.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string_view>

#include "common/console/screen.h"

inline testing::AssertionResult SameScreen(const Screen& got, const Screen& want) {
  std::ostringstream out;
  int mismatches = 0;
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenColumns; ++c) {
      const Cell& g = got.At(r, c);
      const Cell& w = want.At(r, c);
      if (g == w) continue;
      if (mismatches++ < 8) {
        out << "\n  row " << r << " column " << c << ": got '" << g.ch << "' colour " << int{g.color}
            << ", want '" << w.ch << "' colour " << int{w.color};
      }
    }
  }
  if (mismatches == 0) return testing::AssertionSuccess();
  out << "\n  (" << mismatches << " cells differ)";
  for (int r = 1; r <= kScreenRows; ++r) {
    if (got.RowText(r) != want.RowText(r)) {
      out << "\n  row " << r << " got  [" << got.RowText(r) << "]\n  row " << r << " want ["
          << want.RowText(r) << "]";
    }
  }
  return testing::AssertionFailure() << out.str();
}

// Puts texts into a screen, one colour each: p.Put(1, 1, "Title", 7).Put(...).
class Painter {
 public:
  Painter& Put(int row, int column, std::string_view text, TextColor color) {
    for (char c : text) screen.At(row, column++) = Cell{static_cast<std::uint8_t>(c), color};
    return *this;
  }
  Screen screen;
};

#endif  // KAVRO_TESTS_SUPPORT_SCREEN_MATCHERS_H_
