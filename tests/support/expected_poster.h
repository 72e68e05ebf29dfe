#ifndef KAVRO_TESTS_SUPPORT_EXPECTED_POSTER_H_
#define KAVRO_TESTS_SUPPORT_EXPECTED_POSTER_H_

// KAVRO's screen as a test expects it, from its screen file
// (tests/screens/poster_hit.screen): cell by cell, as plain lines, and the
// first line of a hit that tests wait for.

#include <string>
#include <string_view>
#include <vector>

#include "common/console/screen.h"
#include "tests/support/screen_files.h"

namespace poster_test {

inline const test_support::ScreenFile& PosterFile() { return test_support::ScreenFile::Named("poster_hit"); }

// The rows up to lastRow, the drawn number as WriteNumberLine writes it
// (" 2 ", "-1 ") in its place once that row is shown.
inline Screen ExpectedPosterUpTo(int lastRow, std::string_view number = " 1 ") {
  const test_support::ScreenFile& file = PosterFile();
  Screen screen =
      file.ToScreen([&](const test_support::ScreenFile::Row& row) { return row.number <= lastRow; });
  if (file.SlotNamed("number").row <= lastRow) file.Fill(screen, "number", number);
  return screen;
}

// The last row of a run that posts, and of one that does not.
inline int LastPosterRow(bool hit) {
  int last = 0;
  for (const auto& row : PosterFile().rows())
    if (hit || !row.Tagged("hit")) last = row.number;
  return last;
}

// The screen a run leaves.
inline Screen ExpectedPoster(std::string_view number, bool hit) {
  return ExpectedPosterUpTo(LastPosterRow(hit), number);
}

// The same screen as lines of text, each without the blanks at its end.
inline std::vector<std::string> PosterLines(std::string_view number, bool hit) {
  const Screen screen = ExpectedPoster(number, hit);
  std::vector<std::string> lines;
  for (int r = 1; r <= LastPosterRow(hit); ++r) {
    std::string line = screen.RowText(r);
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  return lines;
}

// What a hit shows first, below the number.
inline std::string HitLine() { return PosterFile().Tagged("hit").front().text; }
inline int HitLineRow() { return PosterFile().Tagged("hit").front().number; }

}  // namespace poster_test

#endif  // KAVRO_TESTS_SUPPORT_EXPECTED_POSTER_H_
