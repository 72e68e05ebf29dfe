#include "common/program/program.h"
#include "poster/news_preview.h"
#include "poster/posting_run.h"

namespace {

void RunWithOptions(TextConsole& console, const CommandLine& line) {
  if (line.preview) {
    RunPreview(console, line.messageLetters.data());
  } else {
    RunPoster(console, PosterOptions{line.post, line.dryRun});
  }
}

}  // namespace

// On Windows the command line in UTF-16 (wmain, linked with -municode).
#ifdef _WIN32
int wmain(int argc, wchar_t** argv) { return RunProgram("KAVRO   ", argc, argv, RunWithOptions); }
#else
// The poster shows no cursor: the terminal's is left as it is, unasked.
int main(int argc, char** argv) { return RunProgram("KAVRO   ", argc, argv, RunWithOptions, false); }
#endif
