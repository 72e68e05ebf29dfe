#ifndef KAVRO_TESTS_SUPPORT_SCREEN_FILES_H_
#define KAVRO_TESTS_SUPPORT_SCREEN_FILES_H_

// The expected screens of tests/screens (its README gives their form),
// built into the tests, so that a test run anywhere (under Wine too) reads
// the same files. A file that does not parse ends the test run.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/console/screen.h"

namespace test_support {

class ScreenFile {
 public:
  struct Row {
    int number = 0;
    std::string text;  // code page 437 bytes
    std::vector<TextColor> colors;
    std::vector<BackgroundColor> backgrounds;  // none: black throughout
    std::vector<std::string> tags;
    bool Tagged(std::string_view tag) const;
    // A cell's colour and background, from 1.
    CellColor ColorAt(int column) const;
  };
  struct Slot {
    std::string name;
    int row = 0;
    int column = 0;
    std::optional<CellColor> color;  // for a slot without a sample
  };

  // tests/screens/<name>.screen.
  static const ScreenFile& Named(std::string_view name);

  const std::vector<Row>& rows() const { return rows_; }
  // The row of that number; the test run ends when there is none.
  const Row& At(int number) const;
  // The rows with the tag, in order.
  std::vector<Row> Tagged(std::string_view tag) const;

  // The rows for which keep holds, each at its number (all at most 25).
  Screen ToScreen(const std::function<bool(const Row&)>& keep = nullptr) const;
  // Writes text at the slot in the colour of the file's sample there (the
  // slot's own where none stands), blanking first whatever stands from
  // there to the end of the row; rowsDown moves the slot down with the
  // rows around it.
  void Fill(Screen& screen, std::string_view slot, std::string_view text, int rowsDown = 0) const;
  const Slot& SlotNamed(std::string_view slot) const;

 private:
  ScreenFile(std::string_view name, std::string_view content);

  std::vector<Row> rows_;
  std::vector<Slot> slots_;
};

// Puts a file's row into a screen at another row number.
void PutRow(Screen& screen, int row, const ScreenFile::Row& from);

}  // namespace test_support

#endif  // KAVRO_TESTS_SUPPORT_SCREEN_FILES_H_
