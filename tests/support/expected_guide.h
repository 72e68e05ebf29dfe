#ifndef KAVRO_TESTS_SUPPORT_EXPECTED_GUIDE_H_
#define KAVRO_TESTS_SUPPORT_EXPECTED_GUIDE_H_

// KAVROCFG's guide as a test expects it, from its screen files
// (tests/screens/guide_question.screen, guide_page1.screen to
// guide_page5.screen): the pages cell by cell, and the prompts of its
// waits.

#include <string>
#include <vector>

#include "tests/support/screen_files.h"

namespace guide_test {

inline constexpr int kPages = 5;

inline const test_support::ScreenFile& Question() {
  return test_support::ScreenFile::Named("guide_question");
}
inline const test_support::ScreenFile& Page(int n) {
  return test_support::ScreenFile::Named("guide_page" + std::to_string(n));
}

// The prompts of the pages' waits, in the order the guide shows them
// ("Press Return? ", ...).
inline std::vector<std::string> PagePrompts() {
  std::vector<std::string> prompts;
  for (int n = 1; n <= kPages; ++n) {
    for (const auto& row : Page(n).Tagged("wait")) prompts.push_back(row.text);
  }
  return prompts;
}

}  // namespace guide_test

#endif  // KAVRO_TESTS_SUPPORT_EXPECTED_GUIDE_H_
