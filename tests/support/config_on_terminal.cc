/*
 * Writes the data files a KAVROCFG session starts from, builds the menu expected for them and
 * steers the session to message A's prompt; PrepareConfig therefore comes before the session
 * starts and OpenMessageA after.
 */
#include "tests/support/config_on_terminal.h"

#include <algorithm>
#include <stdexcept>

#include "tests/support/expected_menu.h"
#include "tests/support/records.h"

using test_support::ScratchDir;

std::optional<std::string> FirstText(const ScratchDir& dir, std::string_view name) {
  const std::optional<std::string> file = dir.Read(name);
  // A text record begins with two length bytes, so a shorter file, even an empty one, has no
  // record 1.
  if (!file || file->size() < 2) return std::nullopt;
  return test_support::TextOfRecord(*file, 1);
}

Screen MenuModel(const std::vector<std::string>& messages) {
  config_test::Messages all{};
  // Keeps the copy below inside the fixed array; with fewer messages the remaining slots stay as
  // {} left them.
  if (messages.size() > all.size()) throw std::invalid_argument("the menu shows seven messages");
  std::copy(messages.begin(), messages.end(), all.begin());
  return config_test::ExpectedMenu(all, " 0 ");
}

void PrepareConfig(const ScratchDir& dir, const std::vector<std::string>& messages) {
  using test_support::Layout;
  dir.Write("Kavro2.Dat", test_support::TextRecords({"done"}, Layout::kPadded));
  // Each message fills 128 bytes: "Hello" becomes 05 00, its five letters and 121 zero bytes.
  dir.Write("KAVRO.DAT", test_support::TextRecords(messages, Layout::kPadded));
}

testing::AssertionResult OpenMessageA(PtySession& s) {
  // The answer is sent only once the program waits for input, and each failure names the step that
  // was not reached.
  if (!s.WaitForInputWait()) return testing::AssertionFailure() << "no menu";
  s.Send("a\r");
  if (!s.WaitForText("Enter new Message now!")) return testing::AssertionFailure() << "no message prompt";
  return testing::AssertionSuccess();
}
