#ifndef KAVRO_COMMON_PROGRAM_COMMAND_LINE_H_
#define KAVRO_COMMON_PROGRAM_COMMAND_LINE_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/program/program_description.h"

// The command line every program takes:
//   NAME [OPTION...] [GAME-DIRECTORY]
//   NAME -h | --help | --version
// where the options are the program's own (its ProgramDescription's, as
// KAVRO's --post and --dry-run), and on Windows also NAME /?, the way
// Windows users ask for help (a "?" can stand in no Windows file name, so
// it never hides a folder).
// Arguments are read in order and the first that decides ends the reading:
// -h or --help (/? on Windows), --version, an unknown option, an option
// that cannot be given with one given before it, or a second operand. "--" ends the options, so that a
// directory may be named "-x"; a lone "-" is an operand. An option takes no value but the arguments right
// behind it that it says are its own; none may be abbreviated or joined.
// On Windows the arguments are UTF-8 here, from the system's UTF-16
// command line, so that any folder name comes through.
struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kUsageError };
  Action action = Action::kRun;
  // kRun: the game directory named, as given; nothing: the current one.
  std::optional<std::string> gameDirectory;
  // kRun: the program's own options as given, in order, each with the
  // arguments it took.
  struct GivenOption {
    std::string_view name;
    std::vector<std::string> operands;
  };
  std::vector<GivenOption> options;
  // kUsageError: the argument at fault and what is wrong with it.
  std::string argument;
  std::string problem;

  // Whether the option was given, once or more.
  bool Has(std::string_view option) const;
  // The arguments it took, of every time it was given; none where it was
  // not.
  std::vector<std::string> OperandsOf(std::string_view option) const;
};

// Whose conventions the command line follows: the system built for, unless
// a test asks for the other's.
enum class CommandLineConventions { kPosix, kWindows };
#ifdef _WIN32
constexpr CommandLineConventions kThisSystemsConventions = CommandLineConventions::kWindows;
#else
constexpr CommandLineConventions kThisSystemsConventions = CommandLineConventions::kPosix;
#endif

// The arguments after the program's own name, with the program's own
// options; any other is unknown.
CommandLine ParseCommandLine(std::span<const std::string_view> arguments,
                             std::span<const ProgramOption> options = {},
                             CommandLineConventions conventions = kThisSystemsConventions);

// The usage that --help prints for the program: its synopsis, what it does,
// the game directory, every option with its help (the shared ones first),
// its closing lines, and the sysop's manual by this name.
std::string UsageText(const ProgramDescription& program,
                      CommandLineConventions conventions = kThisSystemsConventions,
                      std::string_view manual = "KAVRO.DOC");

// Where this install keeps KAVRO.DOC: `fromPrograms` (the documents'
// directory as seen from the programs', KAVRO_DOC_FROM_PROGRAMS of the
// build) taken from the running program's directory, ".." steps resolved:
// /usr/bin and ../share/doc/kavro/KAVRO.DOC give
// /usr/share/doc/kavro/KAVRO.DOC. Without a directory, `fromPrograms`.
std::string ManualPlace(std::string_view programDirectory, std::string_view fromPrograms);
// What --version prints: the name and the version, one line.
std::string VersionText(std::string_view programName);

// Takes the command line the way both programs do it, before anything else
// (no file is opened or created by it): prints the usage or the version to
// standard output (status 0), or a one-line message naming the argument at
// fault to standard error (status 2: an unknown option, a second operand,
// a game directory that cannot be entered). Nothing when the program is to
// run, the game directory named then being the current one.
// `arguments`: those after the program's own name. `taken` gets the line
// the program is to run with.
std::optional<int> TakeCommandLine(const ProgramDescription& program,
                                   std::span<const std::string_view> arguments, CommandLine* taken = nullptr);

// Where the program layer's own text goes: the usage, the version, the
// one-line messages. WriteStandardText writes UTF-8 text there the way
// the system takes it: as bytes on POSIX; on Windows with WriteConsoleW
// to a console (whatever its code page, a folder's name shows as it is)
// and as UTF-8 bytes when redirected (standard_text*.cc).
enum class StandardStream { kOutput, kError };
void WriteStandardText(StandardStream stream, std::string_view text);

#endif  // KAVRO_COMMON_PROGRAM_COMMAND_LINE_H_
