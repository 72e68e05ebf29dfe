#include "common/program/program.h"
#include "poster/posting_run.h"

int main(int argc, char** argv) {
  return RunProgram("KAVRO   ", argc, argv, [](TextConsole& console, const CommandLine& line) {
    RunPoster(console, PosterOptions{line.post, line.dryRun});
  });
}
