#ifndef KAVRO_COMMON_PROGRAM_COMMAND_LINE_H_
#define KAVRO_COMMON_PROGRAM_COMMAND_LINE_H_

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The command line both programs take:
//   NAME [GAME-DIRECTORY]
//   NAME -h | --help | --version
// and the poster's own options before a game directory:
//   KAVRO [--post] [--dry-run] [GAME-DIRECTORY]
//   KAVRO --preview [LETTER...] [GAME-DIRECTORY]
// where, with --preview, an operand of one letter names a message (A to G,
// either case; any other letter is a usage error): a game directory whose
// name is one letter is named with its path (./a).
// and on Windows also NAME /?, the way Windows users ask for help (a "?"
// can stand in no Windows file name, so it never hides a folder).
// Arguments are read in order and the first that decides ends the reading:
// -h or --help (/? on Windows), --version, an unknown option or a second
// operand. "--" ends the options, so that a directory may be named "-x"; a
// lone "-" is an operand. No option takes a value and none may be
// abbreviated or joined. On Windows the arguments are UTF-8 here, from
// the system's UTF-16 command line, so that any folder name comes through.
struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kUsageError };
  Action action = Action::kRun;
  // kRun: the game directory named, as given; nothing: the current one.
  std::optional<std::string> gameDirectory;
  // kRun, the poster only: post whatever the chance (--post); do the whole
  // run but write and create nothing (--dry-run).
  bool post = false;
  bool dryRun = false;
  // kRun, the poster only: show the messages as the news shows them
  // (--preview), those of these letters (A to G, upper case, each once, in
  // the order named, a NUL behind them; none: all seven). Held in place, as
  // the line is made and handed on in every run.
  bool preview = false;
  std::array<char, 8> messageLetters{};
  // kUsageError: the argument at fault and what is wrong with it.
  std::string argument;
  std::string problem;
};

// Whose conventions the command line follows: the system built for, unless
// a test asks for the other's.
enum class CommandLineConventions { kPosix, kWindows };
#ifdef _WIN32
constexpr CommandLineConventions kThisSystemsConventions = CommandLineConventions::kWindows;
#else
constexpr CommandLineConventions kThisSystemsConventions = CommandLineConventions::kPosix;
#endif

// The arguments after the program's own name; posterOptions: --post,
// --dry-run and --preview are options (KAVRO's), else unknown ones.
CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments,
                             CommandLineConventions conventions = kThisSystemsConventions,
                             bool posterOptions = false);

// The usage that --help prints, for "KAVRO" or "KAVROCFG", naming the
// sysop's manual by this name.
std::string UsageText(std::string_view programName,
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
// `taken` gets the line the program is to run with.
std::optional<int> TakeCommandLine(std::string_view programName, int argc, const char* const* argv,
                                   CommandLine* taken = nullptr);

// Where the program layer's own text goes: the usage, the version, the
// one-line messages. WriteStandardText writes UTF-8 text there the way
// the system takes it: as bytes on POSIX; on Windows with WriteConsoleW
// to a console (whatever its code page, a folder's name shows as it is)
// and as UTF-8 bytes when redirected (standard_text*.cc).
enum class StandardStream { kOutput, kError };
void WriteStandardText(StandardStream stream, std::string_view text);

#endif  // KAVRO_COMMON_PROGRAM_COMMAND_LINE_H_
