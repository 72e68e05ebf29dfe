#include "common/program/program.h"
#include "poster/posting_run.h"

namespace {

// An option is added here, with its words in KAVRO.DOC (section 12), the
// manual page man/KAVRO.1 and the README's command line.
constexpr ProgramOption kOptions[] = {
    {.name = "--post",
     .help =
         "post this run whatever the chance (the message still picked at random): to try a set-up, or one "
         "post from a daily timer"},
    {.name = "--dry-run",
     .help = "the whole run, but nothing written or created and no lock taken; prints the entry a post would "
             "append"},
};

constexpr ProgramDescription kPoster = {
    .name = "KAVRO",
    .moduleName = "KAVRO",
    .about =
        "Now and then puts one of the sysop's seven messages into the LORD daily\n"
        "news, lognow.txt. Run it from the BBS start-up or a daily timer.\n",
    .options = kOptions,
    .closing =
        "The last line says what the run did (below the screen on a terminal);\n"
        "in a file it begins with the date and time. On a terminal the report of a\n"
        "failure waits at most 30 s for a key.\n"
        "\n"
        "Exit status: 0 at the end; 1 after a failure report; 2 for a usage error.\n",
    // The poster shows no cursor: the terminal's is left as it is, unasked.
    .showsCursor = false,
    // A board started at boot inside screen or tmux runs the poster with
    // nobody there: after half a minute, time to read the report and the
    // cause under it, the start-up script goes on.
    .reportKeyWaitSeconds = 30,
};

void Run(TextConsole& console, const CommandLine& line) {
  RunPoster(console, PosterOptions{.post = line.Has("--post"), .dryRun = line.Has("--dry-run")});
}

}  // namespace

// On Windows the command line in UTF-16 (wmain, linked with -municode).
#ifdef _WIN32
int wmain(int argc, wchar_t** argv) { return RunProgram(kPoster, argc, argv, Run); }
#else
int main(int argc, char** argv) { return RunProgram(kPoster, argc, argv, Run); }
#endif
