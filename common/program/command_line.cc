#include "common/program/command_line.h"

#include <algorithm>
#include <utility>

#include "common/console/shown_text.h"
#include "common/files/os_file.h"

namespace {

constexpr int kUsageError = 2;
// The help beside an option ends by this column.
constexpr std::size_t kHelpWidth = 75;

CommandLine Decided(CommandLine::Action action) {
  CommandLine line;
  line.action = action;
  return line;
}

const ProgramOption* OptionNamed(std::span<const ProgramOption> options, std::string_view name) {
  for (const ProgramOption& option : options) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

bool Excludes(const ProgramOption& option, std::string_view other) {
  return std::find(option.excludes.begin(), option.excludes.end(), other) != option.excludes.end();
}

// An option given before that `option` cannot be given with, whichever of
// the two names the other.
std::optional<std::string_view> ClashWith(const ProgramOption& option, const CommandLine& line,
                                          std::span<const ProgramOption> options) {
  for (const CommandLine::GivenOption& given : line.options) {
    if (Excludes(option, given.name) || Excludes(*OptionNamed(options, given.name), option.name)) {
      return given.name;
    }
  }
  return std::nullopt;
}

// "NAME [OPERANDS]", as the synopsis and the option's help name it.
std::string OptionWithOperands(const ProgramOption& option) {
  std::string names(option.name);
  if (!option.operands.empty()) names += " " + std::string(option.operands);
  return names;
}

// "  NAMES   help", the help's words filled into lines that start at
// `column` and end by kHelpWidth.
void AppendOption(std::string_view names, std::string_view help, std::size_t column, std::string& text) {
  std::string line = "  " + std::string(names);
  if (line.size() + 1 > column) {
    text += line + "\n";
    line.clear();
  }
  line.resize(column, ' ');
  bool lineEmpty = true;
  while (!help.empty()) {
    const std::size_t space = help.find(' ');
    const std::string_view word = help.substr(0, space);
    help = space == std::string_view::npos ? std::string_view() : help.substr(space + 1);
    if (!lineEmpty && line.size() + 1 + word.size() > kHelpWidth) {
      text += line + "\n";
      line.assign(column, ' ');
      lineEmpty = true;
    }
    if (!lineEmpty) line += ' ';
    line += word;
    lineEmpty = false;
  }
  text += line + "\n";
}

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

CommandLine ParseCommandLine(std::span<const std::string_view> arguments,
                             std::span<const ProgramOption> options, CommandLineConventions conventions) {
  CommandLine line;
  bool optionsEnded = false;
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    const std::string_view argument = arguments[at];
    if (!optionsEnded && conventions == CommandLineConventions::kWindows && argument == "/?") {
      return Decided(CommandLine::Action::kHelp);
    }
    if (!optionsEnded && argument.size() > 1 && argument.front() == '-') {
      if (argument == "--") {
        optionsEnded = true;
        continue;
      }
      if (argument == "-h" || argument == "--help") return Decided(CommandLine::Action::kHelp);
      if (argument == "--version") return Decided(CommandLine::Action::kVersion);
      const ProgramOption* option = OptionNamed(options, argument);
      if (option == nullptr) return UsageError(argument, "unknown option");
      if (const std::optional<std::string_view> other = ClashWith(*option, line, options)) {
        return UsageError(argument, "cannot be given with " + std::string(*other));
      }
      CommandLine::GivenOption& given = line.options.emplace_back(CommandLine::GivenOption{option->name, {}});
      while (option->takes != nullptr && at + 1 < arguments.size() && option->takes(arguments[at + 1])) {
        given.operands.emplace_back(arguments[++at]);
      }
      continue;
    }
    if (line.gameDirectory) return UsageError(argument, "only one game directory can be named");
    line.gameDirectory = std::string(argument);
  }
  return line;
}

bool CommandLine::Has(std::string_view option) const {
  return std::any_of(options.begin(), options.end(),
                     [&](const GivenOption& given) { return given.name == option; });
}

std::vector<std::string> CommandLine::OperandsOf(std::string_view option) const {
  std::vector<std::string> operands;
  for (const GivenOption& given : options) {
    if (given.name == option) operands.insert(operands.end(), given.operands.begin(), given.operands.end());
  }
  return operands;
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

std::string UsageText(const ProgramDescription& program, CommandLineConventions conventions,
                      std::string_view manual) {
  const bool windows = conventions == CommandLineConventions::kWindows;
  const std::string name(program.name);
  // An option that excludes others stands on a line of its own.
  std::string text = "Usage: " + name;
  for (const ProgramOption& option : program.options) {
    if (option.excludes.empty()) text += " [" + OptionWithOperands(option) + "]";
  }
  text += " [GAME-DIRECTORY]\n";
  for (const ProgramOption& option : program.options) {
    if (!option.excludes.empty())
      text += "       " + name + " " + OptionWithOperands(option) + " [GAME-DIRECTORY]\n";
  }
  text += "       " + name + (windows ? " /? | -h | --help | --version\n" : " -h | --help | --version\n");
  text += program.about;
  text +=
      "\n"
      "GAME-DIRECTORY is the LORD directory to work in, as if the program had\n"
      "been started there; without it the program works in the current one.\n"
      "Put -- before a name that begins with -.\n"
      "\n";
  // The help of every option starts in one column, that of the shared
  // options; a name too long for it has its help on the next line.
  const std::size_t column = windows ? 19 : 15;
  AppendOption(windows ? "/?, -h, --help" : "-h, --help", "show this help and exit", column, text);
  AppendOption("--version", "show the version and exit", column, text);
  for (const ProgramOption& option : program.options)
    AppendOption(OptionWithOperands(option), option.help, column, text);
  text += program.closing;
  text += "The sysop's manual, " + std::string(manual) + ", tells the rest.\n";
  return text;
}

std::string VersionText(std::string_view programName) {
  return std::string(programName) + " " + KAVRO_VERSION_TEXT + "\n";
}

std::optional<int> TakeCommandLine(const ProgramDescription& program,
                                   std::span<const std::string_view> arguments, CommandLine* taken) {
  CommandLine line = ParseCommandLine(arguments, program.options);
  switch (line.action) {
    case CommandLine::Action::kHelp:
      WriteStandardText(StandardStream::kOutput,
                        UsageText(program, kThisSystemsConventions, ManualOfThisInstall()));
      return 0;
    case CommandLine::Action::kVersion:
      WriteStandardText(StandardStream::kOutput, VersionText(program.name));
      return 0;
    case CommandLine::Action::kUsageError:
      Complain(program.name, line.argument, line.problem + " (" + UsageHint(program.name) + ")");
      return kUsageError;
    case CommandLine::Action::kRun:
      break;
  }
  if (line.gameDirectory) {
    if (const std::optional<std::string> refusal = EnterDirectory(*line.gameDirectory)) {
      const bool noFolder = *refusal == "No such directory" || *refusal == "Not a directory";
      Complain(program.name, *line.gameDirectory,
               noFolder && LooksLikeAWindowsOption(*line.gameDirectory)
                   ? "unknown option (" + UsageHint(program.name) + ")"
                   : *refusal);
      return kUsageError;
    }
  }
  if (taken != nullptr) *taken = std::move(line);
  return std::nullopt;
}
