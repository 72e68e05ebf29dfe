#include <csignal>

#include "common/program.h"
#include "config/config_program.h"

int main() {
  // Output into a pipe whose reader has gone must not kill the program: the
  // write fails, the sysop's work goes on, and the status stays 0.
  std::signal(SIGPIPE, SIG_IGN);
  return RunProgram("KAVROCFG", RunConfigProgram);
}
