#include "common/program.h"
#include "common/standard_streams.h"
#include "poster/posting_run.h"

int main() {
  SecureStandardStreams();
  return RunProgram("KAVRO   ", RunPoster);
}
