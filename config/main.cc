#include "common/program.h"
#include "common/standard_streams.h"
#include "config/config_program.h"

int main() {
  SecureStandardStreams();
  return RunProgram("KAVROCFG", RunConfigProgram);
}
