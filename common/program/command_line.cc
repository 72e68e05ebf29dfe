#include "common/program/command_line.h"

#include "common/console/shown_text.h"
#include "common/files/os_file.h"

namespace {

constexpr int kUsageError = 2;

CommandLine UsageError(std::string_view argument, std::string problem) {
  CommandLine line;
  line.action = CommandLine::Action::kUsageError;
  line.argument = argument;
  line.problem = std::move(problem);
  return line;
}

// What a Windows user types for an option (/post, /version): a slash and
// a word, no path of folders. Such a name that is no folder is taken for a
// mistyped option, not for a missing folder at the drive's root.
bool LooksLikeAWindowsOption(std::string_view argument) {
  return kThisSystemsConventions == CommandLineConventions::kWindows && argument.size() > 1 &&
         argument.front() == '/' && argument.find_first_of("/\\:", 1) == std::string_view::npos;
}

// Where the usage is told, the way this system's users ask for it.
std::string UsageHint(std::string_view programName) {
  const bool windows = kThisSystemsConventions == CommandLineConventions::kWindows;
  return std::string(programName) + (windows ? " /?" : " --help") + " tells the usage";
}

// Where KAVRO.DOC is as this install leaves it. The Windows ZIP's steps
// copy only the programs out of its folder, so the manual stays there.
std::string ManualOfThisInstall() {
  if (kThisSystemsConventions == CommandLineConventions::kWindows) {
    return "KAVRO.DOC (in " KAVRO_WINDOWS_ZIP_FOLDER ", the folder the\nZIP unpacks)";
  }
  // The programs' own directory: a name from outside, shown escaped.
  return ShownText(ManualPlace(ProgramDirectory(), KAVRO_DOC_FROM_PROGRAMS));
}

void Complain(std::string_view programName, std::string_view argument, std::string_view problem) {
  std::string line(programName);
  line += ": ";
  line += ShownText(argument);
  line += ": ";
  line += problem;
  line += "\n";
  WriteStandardText(StandardStream::kError, line);
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments,
                             CommandLineConventions conventions, bool posterOptions) {
  CommandLine line;
  bool optionsEnded = false;
  for (std::string_view argument : arguments) {
    if (!optionsEnded && conventions == CommandLineConventions::kWindows && argument == "/?") {
      line.action = CommandLine::Action::kHelp;
      return line;
    }
    if (!optionsEnded && argument.size() > 1 && argument.front() == '-') {
      if (argument == "--") {
        optionsEnded = true;
      } else if (argument == "-h" || argument == "--help") {
        line.action = CommandLine::Action::kHelp;
        return line;
      } else if (argument == "--version") {
        line.action = CommandLine::Action::kVersion;
        return line;
      } else if (posterOptions && argument == "--post") {
        line.post = true;
      } else if (posterOptions && argument == "--dry-run") {
        line.dryRun = true;
      } else {
        return UsageError(argument, "unknown option");
      }
      continue;
    }
    if (line.gameDirectory) return UsageError(argument, "only one game directory can be named");
    line.gameDirectory = std::string(argument);
  }
  return line;
}

std::string ManualPlace(std::string_view programDirectory, std::string_view fromPrograms) {
  if (programDirectory.empty()) return std::string(fromPrograms);
  std::string place(programDirectory);
  while (fromPrograms.starts_with("../")) {
    const auto slash = place.find_last_of("/\\");
    if (slash == std::string::npos || slash == 0) break;
    place.resize(slash);
    fromPrograms.remove_prefix(3);
  }
  const char separator = place.find('\\') != std::string::npos ? '\\' : '/';
  return place + separator + std::string(fromPrograms);
}

std::string UsageText(std::string_view programName, CommandLineConventions conventions,
                      std::string_view manual) {
  const bool windows = conventions == CommandLineConventions::kWindows;
  const std::string name(programName);
  const bool poster = programName != "KAVROCFG";
  std::string text = "Usage: " + name + (poster ? " [--post] [--dry-run]" : "") + " [GAME-DIRECTORY]\n";
  text += "       " + name + (windows ? " /? | -h | --help | --version\n" : " -h | --help | --version\n");
  if (programName == "KAVROCFG") {
    text +=
        "Writes the seven news messages that KAVRO posts, the chance it posts\n"
        "with, and the sysop's name into the game directory's data files.\n";
  } else {
    text +=
        "Now and then puts one of the sysop's seven messages into the LORD daily\n"
        "news, lognow.txt. Run it from the BBS start-up or a daily timer.\n";
  }
  text +=
      "\n"
      "GAME-DIRECTORY is the LORD directory to work in, as if the program had\n"
      "been started there; without it the program works in the current one.\n"
      "Put -- before a name that begins with -.\n"
      "\n";
  text += windows ? "  /?, -h, --help   show this help and exit\n"
                    "  --version        show the version and exit\n"
                  : "  -h, --help   show this help and exit\n"
                    "  --version    show the version and exit\n";
  if (poster) {
    text += windows ? "  --post           post this run whatever the chance (the message still\n"
                      "                   picked at random): to try a set-up, or one post a day\n"
                      "  --dry-run        the whole run, but nothing written or created and no\n"
                      "                   lock taken; prints the entry a post would append\n"
                    : "  --post       post this run whatever the chance (the message still picked\n"
                      "               at random): to try a set-up, or one post from a daily timer\n"
                      "  --dry-run    the whole run, but nothing written or created and no lock\n"
                      "               taken; prints the entry a post would append\n";
    text += "With standard output not a terminal the last line says what the run did.\n";
  }
  text += "\n";
  if (programName == "KAVROCFG") {
    text +=
        "With standard input not a terminal each line is one typed answer and the\n"
        "first-run guide is not shown.\n"
        "Exit status: 0 at the end; 1 after a failure report or when a piped\n"
        "answer is refused; 2 for a usage error.\n";
  } else {
    text += "Exit status: 0 at the end; 1 after a failure report; 2 for a usage error.\n";
  }
  text += "The sysop's manual, " + std::string(manual) + ", tells the rest.\n";
  return text;
}

std::string VersionText(std::string_view programName) {
  return std::string(programName) + " " + KAVRO_VERSION_TEXT + "\n";
}

std::optional<int> TakeCommandLine(std::string_view programName, int argc, const char* const* argv,
                                   CommandLine* taken) {
  std::vector<std::string_view> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  const CommandLine line = ParseCommandLine(arguments, kThisSystemsConventions, programName == "KAVRO");
  switch (line.action) {
    case CommandLine::Action::kHelp:
      WriteStandardText(StandardStream::kOutput,
                        UsageText(programName, kThisSystemsConventions, ManualOfThisInstall()));
      return 0;
    case CommandLine::Action::kVersion:
      WriteStandardText(StandardStream::kOutput, VersionText(programName));
      return 0;
    case CommandLine::Action::kUsageError:
      Complain(programName, line.argument, line.problem + " (" + UsageHint(programName) + ")");
      return kUsageError;
    case CommandLine::Action::kRun:
      break;
  }
  if (line.gameDirectory) {
    if (const std::optional<std::string> refusal = EnterDirectory(*line.gameDirectory)) {
      const bool noFolder = *refusal == "No such directory" || *refusal == "Not a directory";
      Complain(programName, *line.gameDirectory,
               noFolder && LooksLikeAWindowsOption(*line.gameDirectory)
                   ? "unknown option (" + UsageHint(programName) + ")"
                   : *refusal);
      return kUsageError;
    }
  }
  if (taken != nullptr) *taken = line;
  return std::nullopt;
}
