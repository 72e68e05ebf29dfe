#ifndef KAVRO_COMMON_PROGRAM_COMMAND_LINE_H_
#define KAVRO_COMMON_PROGRAM_COMMAND_LINE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The command line both programs take:
//   NAME [GAME-DIRECTORY]
//   NAME -h | --help | --version
// Arguments are read in order and the first that decides ends the reading:
// -h or --help, --version, an unknown option or a second operand. "--" ends
// the options, so that a directory may be named "-x"; a lone "-" is an
// operand. No option takes a value and none may be abbreviated or joined.
struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kUsageError };
  Action action = Action::kRun;
  // kRun: the game directory named, as given; nothing: the current one.
  std::optional<std::string> gameDirectory;
  // kUsageError: the argument at fault and what is wrong with it.
  std::string argument;
  std::string problem;
};

// The arguments after the program's own name.
CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments);

// The usage that --help prints, for "KAVRO" or "KAVROCFG".
std::string UsageText(std::string_view programName);
// What --version prints: the name and the version, one line.
std::string VersionText(std::string_view programName);

// Takes the command line the way both programs do it, before anything else
// (no file is opened or created by it): prints the usage or the version to
// standard output (status 0), or a one-line message naming the argument at
// fault to standard error (status 2: an unknown option, a second operand,
// a game directory that cannot be entered). Nothing when the program is to
// run, the game directory named then being the current one.
std::optional<int> TakeCommandLine(std::string_view programName, int argc, const char* const* argv);

#endif  // KAVRO_COMMON_PROGRAM_COMMAND_LINE_H_
