#ifndef KAVRO_TESTS_SUPPORT_PTY_SESSION_H_
#define KAVRO_TESTS_SUPPORT_PTY_SESSION_H_

// Runs a real program in a pseudo-terminal, as a user at a terminal would,
// and keeps a terminal emulator (tests/terminal_screen.h) fed with what it
// writes. Waits poll with a timeout; none sleeps a fixed time. The
// program's environment is the test's, as ChildEnvironment makes it
// (tests/support/program_run.h), with these options.
//
//   ScratchDir dir;                                    // tests/support/scratch_dir.h
//   PtySession s({KAVROCFG_BINARY}, {.directory = dir.path()});
//   ASSERT_TRUE(s.WaitForInputWait());   // the program waits for a key:
//                                        // its screen is complete now
//   EXPECT_EQ(s.screen().RowText(18), "? ");
//   EXPECT_EQ(s.screen().At(4, 1).fg, AnsiIndexOfPcColor(14));
//   s.Send("a\r");                       // keys as the terminal sends them
//   ASSERT_TRUE(s.WaitForText("Hello"));
//   s.Send(pty_keys::kCtrlC);
//   ASSERT_TRUE(s.WaitForExit());
//   EXPECT_EQ(s.exitCode(), 0);
//
// The program runs with TERM and LC_ALL from the options (an xterm in
// UTF-8 by default), in its own session with the pty as its controlling
// terminal, standard input, output and error.
//
// tests/support/program_run.h runs a program with standard input and output
// redirected (no terminal at all).

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/terminal_screen.h"

using std::chrono_literals::operator""ms;
using std::chrono_literals::operator""s;

// What terminals send for the keys the line editor knows (xterm forms).
namespace pty_keys {
inline constexpr std::string_view kEnter = "\r";
inline constexpr std::string_view kBackspace = "\x7f";
inline constexpr std::string_view kDelete = "\x1b[3~";
inline constexpr std::string_view kInsert = "\x1b[2~";
inline constexpr std::string_view kLeft = "\x1b[D";
inline constexpr std::string_view kRight = "\x1b[C";
inline constexpr std::string_view kUp = "\x1b[A";
inline constexpr std::string_view kDown = "\x1b[B";
inline constexpr std::string_view kHome = "\x1b[H";
inline constexpr std::string_view kEnd = "\x1b[F";
inline constexpr std::string_view kCtrlLeft = "\x1b[1;5D";
inline constexpr std::string_view kCtrlRight = "\x1b[1;5C";
inline constexpr std::string_view kCtrlEnd = "\x1b[1;5F";
inline constexpr std::string_view kCtrlK = "\x0b";  // Ctrl+End where a terminal cannot send it
inline constexpr std::string_view kTab = "\t";
inline constexpr std::string_view kEscape = "\x1b";  // alone: told apart by a short pause
inline constexpr std::string_view kCtrlC = "\x03";
}  // namespace pty_keys

struct PtyOptions {
  std::string directory{};  // the program's working directory; empty: the test's own
  int rows = 25;
  int columns = 80;
  std::string term = "xterm-256color";
  std::string locale = "C.UTF-8";  // LC_ALL
  std::vector<std::string> env{};  // more NAME=value settings
  // Bytes fed to the emulator before the program starts: what the
  // terminal showed before (say, a line in row 25 that must stay, or the
  // cursor's own style and colour).
  std::string shownBefore{};
  // What the terminal answers to the program's questions: as xterm does by
  // default.
  Answering answering = Answering::kLikeXterm;
  // When set, standard input is a pipe holding these bytes instead of the
  // terminal (standard output and error stay the terminal).
  std::optional<std::string> input{};
  // The pipe stays open after those bytes until the session ends, as in
  // `sleep 15 | KAVROCFG`.
  bool keepInputOpen = false;
  // Run as a shell with job control runs `PROGRAM &`: in a process group of
  // its own, not the terminal's foreground one. pid() is then the shell's,
  // and a program that stops is killed and reported as exit status 128 plus
  // the stop signal.
  bool background = false;
};

class PtySession {
 public:
  using Millis = std::chrono::milliseconds;
  static constexpr Millis kDefaultTimeout{10'000};

  explicit PtySession(std::vector<std::string> argv, PtyOptions options = {});
  ~PtySession();  // kills the program if it still runs
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Types bytes at the terminal.
  void Send(std::string_view bytes);
  // Feeds whatever the program wrote so far to the emulator.
  void Pump();
  // Bytes shown on the terminal by another program (as a message from
  // write(1) would be), the cursor and the colours then put back as the
  // program left them (DECSC, DECRC).
  void ShownByAnother(std::string_view bytes);

  // Each returns false when the timeout passed first.
  bool WaitForText(std::string_view utf8, Millis timeout = kDefaultTimeout);
  bool WaitUntil(const std::function<bool(const TerminalScreen&)>& done, Millis timeout = kDefaultTimeout);
  // Until the program blocks reading its input with no timeout, that is
  // waits for a key, and everything it wrote before is on the screen.
  bool WaitForInputWait(Millis timeout = kDefaultTimeout);
  // The same for a wait for a key that may end by itself (the poster's
  // after its failure report): reading its input with a timeout or none.
  bool WaitForKeyWait(Millis timeout = kDefaultTimeout);
  bool WaitForExit(Millis timeout = kDefaultTimeout);

  bool exited() const { return exited_; }
  // The exit status; -1 while running or when a signal ended the program.
  int exitCode() const;
  // The signal that ended the program, or 0.
  int termSignal() const;

  // As when the user resizes the window: the emulator, then the pty (the
  // program gets SIGWINCH).
  void Resize(int rows, int columns);
  void Signal(int signal);
  // The terminal goes away, as when a modem or ssh connection drops.
  void HangUp();
  // `stty -a` of the terminal, now (also after the program ended).
  std::string Stty() const;
  // The bytes waiting in the terminal's input for the next program to read
  // (what a shell would get after the program).
  int InputLeft() const;

  const TerminalScreen& screen() const { return screen_; }
  // The cursor as the terminal showed it before the program started.
  const CursorLook& cursorBefore() const { return cursorBefore_; }
  // Every byte the program wrote to the terminal, in order.
  const std::string& output() const { return output_; }
  pid_t pid() const { return pid_; }

 private:
  bool Reap();
  bool WaitFor(const std::function<bool()>& done, Millis timeout);
  bool WaitForBlockedInput(bool timedToo, Millis timeout);

  TerminalScreen screen_;
  CursorLook cursorBefore_;
  std::string output_;
  int master_ = -1;
  int slave_ = -1;
  int inputWriter_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
};

// Whether the process sleeps reading its input with no timeout, that is
// waits for a key (on Linux, from /proc/PID/syscall): poll() or ppoll()
// without a timeout, or read() of standard input; with timedToo, poll()
// and ppoll() with a timeout as well.
bool BlockedOnInput(pid_t pid, bool timedToo = false);

#endif  // KAVRO_TESTS_SUPPORT_PTY_SESSION_H_
