/*
 * Prepares, drives and checks the configuration program for tests that run it on a terminal. A
 * test writes the data files with PrepareConfig before the program starts, then steers the session
 * to a prompt with OpenMessageA. What comes out is compared with MenuModel on the screen and with
 * FirstText on disk.
 */
#include "tests/config_on_terminal.h"

#include "common/data_file_test_support.h"
#include "common/screen_matchers.h"
#include "config/product_texts.h"

// The first two bytes are the length, low byte first: 05 00 means 5 characters. The unsigned casts
// keep a byte of 0x80 or more from turning negative. A file cut short yields the text that is
// there.
std::optional<std::string> FirstText(const ScratchDir& dir, std::string_view name) {
  const std::optional<std::string> file = dir.Read(name);
  if (!file || file->size() < 2) return std::nullopt;
  const auto length = static_cast<unsigned char>((*file)[0]) | static_cast<unsigned char>((*file)[1]) << 8;
  return file->substr(2, length);
}

// Slots A to G fill rows 4 to 10, and messages past the seventh are ignored. The chance is fixed
// at 0, so the model fits only a menu showing that.
Screen MenuModel(const std::vector<std::string>& messages) {
  Painter p;
  p.screen.ClearTextArea();
  p.Put(1, 1, product_texts::kTitleLine, 7)
      .Put(2, 1, product_texts::kCreditLine, 2)
      .Put(3, 1, "#   Message", 8);
  for (int k = 0; k < 7; ++k) {
    p.Put(4 + k, 1, std::string(1, static_cast<char>('A' + k)) + ")", 14);
    if (k < static_cast<int>(messages.size())) p.Put(4 + k, 4, messages[k], 10);
  }
  p.Put(11, 1, " ", 4);
  p.Put(12, 1, "X)", 4).Put(12, 3, " Exit", 12);
  p.Put(13, 1, "H) HELP!!!", 8);
  p.Put(14, 1, "Q) Change Random Chance: Currently ", 14).Put(14, 36, " 0 ", 15);
  p.Put(15, 1, "Z) Enter your Name.", 9);
  p.Put(18, 1, "? ", 14);
  return p.screen;
}

void PrepareConfig(const ScratchDir& dir, const std::vector<std::string>& messages) {
  using test_support::Layout;
  dir.Write("Kavro2.Dat", test_support::TextRecords({"done"}, Layout::kPadded));
  dir.Write("KAVRO.DAT", test_support::TextRecords(messages, Layout::kPadded));
}

// Waiting for the menu first keeps the key from being sent too early; the result tells which of
// the two waits failed.
testing::AssertionResult OpenMessageA(PtySession& s) {
  if (!s.WaitForInputWait()) return testing::AssertionFailure() << "no menu";
  s.Send("a\r");
  if (!s.WaitForText("Enter new Message now!")) return testing::AssertionFailure() << "no message prompt";
  return testing::AssertionSuccess();
}
