#include <string>
#include <string_view>

#include "common/program/program.h"
#include "poster/news_preview.h"
#include "poster/posting_run.h"

namespace {

// A message's letter, A to G in either case: what --preview takes from the
// arguments right behind it. A game directory of such a name is given by
// its path (./a).
bool IsMessageLetter(std::string_view argument) {
  const char c = argument.empty() ? '\0' : static_cast<char>(argument[0] & ~0x20);  // upper case
  return argument.size() == 1 && c >= 'A' && c <= 'G';
}

// An option is added here, with its words in KAVRO.DOC (section 12), the
// manual page man/KAVRO.1 and the README's command line.
// A preview posts nothing: --post or --dry-run beside it asks for what it
// will not do.
constexpr std::string_view kNotWithPreview[] = {"--post", "--dry-run"};

constexpr ProgramOption kOptions[] = {
    {.name = "--post",
     .help =
         "post this run whatever the chance (the message still picked at random): to try a set-up, or one "
         "post from a daily timer"},
    {.name = "--dry-run",
     .help = "the whole run, but nothing written or created and no lock taken; prints the entry a post would "
             "append, and its warnings"},
    {.name = "--preview",
     .help = "show messages A to G, or those of the LETTERs right behind it (either case), as the daily news "
             "shows them, with warnings about their colour codes: nothing is posted, written, created or "
             "locked (not with --post or --dry-run). A game directory named A to G is given as ./a",
     .takes = IsMessageLetter,
     .operands = "[LETTER...]",
     .excludes = kNotWithPreview},
};

constexpr ProgramDescription kPoster = {
    .name = "KAVRO",
    .moduleName = "KAVRO",
    .about =
        "Now and then puts one of the sysop's seven messages into the LORD daily\n"
        "news, lognow.txt. Run it from the BBS start-up or a daily timer.\n",
    .options = kOptions,
    .closing =
        "\n"
        "The last line says what the run did (below the screen on a terminal);\n"
        "in a file it begins with the date and time. On a terminal the report of a\n"
        "failure waits at most 30 s for a key.\n"
        "\n"
        "Exit status: 0 at the end, after a preview whatever its warnings say;\n"
        "1 after a failure report; 2 for a usage error.\n",
    // The poster shows no cursor: the terminal's is left as it is, unasked.
    .showsCursor = false,
    // A board started at boot inside screen or tmux runs the poster with
    // nobody there: after half a minute, time to read the report and the
    // cause under it, the start-up script goes on.
    .reportKeyWaitSeconds = 30,
};

// The letters --preview took, upper case, each once, in the order given.
std::string MessageLetters(const CommandLine& line) {
  std::string letters;
  for (const std::string& taken : line.OperandsOf("--preview")) {
    const char letter = static_cast<char>(taken[0] & ~0x20);
    if (letters.find(letter) == std::string::npos) letters += letter;
  }
  return letters;
}

void Run(TextConsole& console, const CommandLine& line) {
  // A start-up script's run gives no option: the preview costs it nothing.
  // (The command line refused --post and --dry-run beside it.)
  if (!line.options.empty() && line.Has("--preview")) {
    RunPreview(console, MessageLetters(line));
    return;
  }
  RunPoster(console, PosterOptions{.post = line.Has("--post"), .dryRun = line.Has("--dry-run")});
}

}  // namespace

// On Windows the command line in UTF-16 (wmain, linked with -municode).
#ifdef _WIN32
int wmain(int argc, wchar_t** argv) { return RunProgram(kPoster, argc, argv, Run); }
#else
int main(int argc, char** argv) { return RunProgram(kPoster, argc, argv, Run); }
#endif
