// Ctrl+C on a terminal in its own line mode, which turns it into an
// interrupt signal: taken as the Break key (plain_io.h).

#include <signal.h>

#include "common/terminal/plain_io.h"

namespace {

void OnInterrupt(int) { PlainKeys::Interrupt(); }

}  // namespace

void PlainKeys::TakeInterruptAsBreak() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;  // no SA_RESTART: a waiting read returns
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
}
