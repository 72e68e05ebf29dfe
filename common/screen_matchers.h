#ifndef KAVRO_COMMON_SCREEN_MATCHERS_H_
#define KAVRO_COMMON_SCREEN_MATCHERS_H_

// For tests: two screens compared cell by cell, character and colour, with
// the first differing cells and the differing rows named on failure.

#include <gtest/gtest.h>

#include <sstream>

#include "common/screen.h"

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

#endif  // KAVRO_COMMON_SCREEN_MATCHERS_H_
