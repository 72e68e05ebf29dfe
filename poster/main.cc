#include <csignal>

#include "common/program.h"
#include "poster/posting_run.h"

int main() {
  // A start-up script's log reader that has gone must not kill the run: the
  // screen lines are lost, the news entry is still posted, the status is 0.
  std::signal(SIGPIPE, SIG_IGN);
  return RunProgram("KAVRO   ", RunPoster);
}
