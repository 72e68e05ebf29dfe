#ifndef KAVRO_TESTS_SUPPORT_TMUX_H_
#define KAVRO_TESTS_SUPPORT_TMUX_H_

// A tmux server of the test's own, with one window, as the terminal a
// program runs in: what the window shows read back through a terminal
// emulator, colours included.
//
//   Tmux tmux;
//   tmux.Run("new-session -d -x 80 -y 25 -c " + dir + " 'KAVROCFG; sleep 60'");
//   ASSERT_TRUE(tmux.WaitForMenu());
//   EXPECT_EQ(tmux.Shown(25, 80)->RowText(18), "? ");

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "tests/support/terminal_screen.h"

class Tmux {
 public:
  Tmux();
  ~Tmux();
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  // tmux with the arguments, for this server; what it printed.
  std::string Run(const std::string& args) const;
  // The window as tmux shows it, colours included, in an emulator of its size.
  std::unique_ptr<TerminalScreen> Shown(int rows, int columns) const;
  // Bytes shown in the window by another program (as write(1) would),
  // the cursor and the colours put back after them (DECSC, DECRC).
  void ShownByAnother(const std::string& bytes) const;
  // Until `done` holds of the window as tmux shows it (of the size given),
  // or for 10 s; whether it came to hold.
  bool WaitUntilShown(int rows, int columns, const std::function<bool(const TerminalScreen&)>& done) const;
  // Until the window shows the text, or for 10 s.
  bool WaitForText(std::string_view text) const;
  // Until KAVROCFG's menu shows and waits for the choice, its cursor after
  // the prompt's "? " (it is shown once the tones are played).
  bool WaitForMenu() const;

 private:
  std::string server_;
};

#endif  // KAVRO_TESTS_SUPPORT_TMUX_H_
