#include "common/terminal/plain_terminal.h"

#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "common/plain/plain_io.h"

namespace {

void OnInterrupt(int) { PlainKeys::Interrupt(); }

}  // namespace

void TakeInterruptAsBreak() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;  // no SA_RESTART: a waiting read returns
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
}

bool AnswersShownByTerminal(int in, int out) {
  termios modes;
  if (!::isatty(in) || ::tcgetattr(in, &modes) != 0 || (modes.c_lflag & ECHO) == 0) return false;
  struct stat input, output;
  if (::fstat(in, &input) != 0 || ::fstat(out, &output) != 0) return false;
  return ::isatty(out) && input.st_rdev == output.st_rdev;
}
