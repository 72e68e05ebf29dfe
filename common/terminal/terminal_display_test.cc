#include "common/terminal/terminal_display.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/console/text_console.h"
#include "common/terminal/locale_charset.h"
#include "common/terminal/terminal_owner.h"
#include "common/terminal/terminal_renderer.h"

namespace {

// What a child that draws on a pseudo-terminal and crashes right after a
// tone on the Linux console wrote, until it died.
std::string OutputOfACrashAfterATone(int& status) {
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(master);
    TerminalRenderer renderer(CharsetForCodeset("UTF-8"), {.linuxConsole = true});
    TerminalOwner owner(slave, TerminalSession::Keys::kFromTerminal, renderer);
    TerminalDisplay display(owner, renderer);
    owner.Begin();
    Screen screen;
    screen.ClearTextArea();
    display.Present(screen, {});
    display.StartTone(523, TextConsole::ToneMicros(1));
    ::kill(::getpid(), SIGSEGV);
    ::_exit(0);
  }
  ::close(slave);
  std::string output;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the child closed its end: it died
    output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(master);
  ::waitpid(child, &status, 0);
  return output;
}

// The console's bell, set to a tone's pitch and length, comes back to its
// own even when the program dies before it paints again.
TEST(TerminalDisplayTest, CrashRightAfterAToneRestoresTheConsoleBell) {
  int status = 0;
  const std::string output = OutputOfACrashAfterATone(status);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  const std::size_t tone = output.find("\x1b[10;523]");
  ASSERT_NE(tone, std::string::npos);
  EXPECT_NE(output.find("\x1b[10]\x1b[11]", tone), std::string::npos);
}

}  // namespace
