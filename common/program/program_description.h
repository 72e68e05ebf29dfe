#ifndef KAVRO_COMMON_PROGRAM_PROGRAM_DESCRIPTION_H_
#define KAVRO_COMMON_PROGRAM_PROGRAM_DESCRIPTION_H_

#include <optional>
#include <span>
#include <string_view>

// One of a program's own options. (-h, --help and --version, and /? on
// Windows, are every program's: the command line layer's own.)
struct ProgramOption {
  // As typed, e.g. "--dry-run"; never abbreviated or joined.
  std::string_view name = {};
  // What it does, for --help: one paragraph, which the usage wraps beside
  // the name.
  std::string_view help = {};
  // The arguments right behind it that are its own (a message letter, say):
  // each one `takes` accepts, up to the first it does not; nullptr for a
  // plain switch. `operands` names them for the usage ("[LETTER...]").
  bool (*takes)(std::string_view argument) = nullptr;
  std::string_view operands = {};
  // The options it cannot be given with, in either order: a usage error
  // rather than one of them silently left out. The usage gives such an
  // option a synopsis line of its own.
  std::span<const std::string_view> excludes = {};
};

// A program as the shared run takes it (RunProgram): its names, its usage
// and options, and what its screen needs. Each program states its own in
// its main.cc.
struct ProgramDescription {
  // As messages, --help and --version name it: "KAVRO".
  std::string_view name = {};
  // As the failure report names the module; the report fills it to eight
  // characters.
  std::string_view moduleName = {};
  // The usage's lines between its synopsis and the game directory's
  // paragraph: what the program does.
  std::string_view about = {};
  std::span<const ProgramOption> options = {};
  // The usage's lines after the options, before the one that names the
  // manual: what else to know, and the exit status.
  std::string_view closing = {};
  // It reads typed lines and shows a cursor where they are typed
  // (KAVROCFG): on a POSIX terminal it asks at start how the terminal's own
  // cursor looks, so that it can give it back as it was. One that shows
  // none (the poster) asks nothing and changes nothing of it. (A Windows
  // console's cursor is the console's to give back.)
  bool showsCursor = false;
  // How long the failure report's "Hit any key to return to system" waits
  // on a screen for its key before the program ends by itself: for one
  // that a start-up script runs with nobody at the screen (the poster), so
  // that the script's next line runs. Nothing: until a key comes, for one
  // that a person is using (KAVROCFG).
  std::optional<int> reportKeyWaitSeconds = std::nullopt;
};

#endif  // KAVRO_COMMON_PROGRAM_PROGRAM_DESCRIPTION_H_
