#include "common/program/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using Action = CommandLine::Action;

bool IsLetter(std::string_view argument) {
  return argument.size() == 1 && argument[0] >= 'A' && argument[0] <= 'G';
}

// A program's own options: two switches, and one that takes the letters
// right behind it.
constexpr ProgramOption kOptions[] = {
    {.name = "--post", .help = "post this run"},
    {.name = "--dry-run", .help = "the whole run, but nothing written"},
    {.name = "--show", .help = "show the messages named", .takes = IsLetter, .operands = "[LETTER...]"},
};

TEST(ParseCommandLine, ReadsTheArgumentsInOrderUntilOneDecides) {
  const struct {
    std::vector<std::string_view> arguments;
    Action action;
    std::optional<std::string> directory;
    std::string argument;  // the one at fault
  } cases[] = {
      {{}, Action::kRun, std::nullopt, ""},
      {{"/srv/bbs/lord"}, Action::kRun, "/srv/bbs/lord", ""},
      {{"lord"}, Action::kRun, "lord", ""},
      {{"-"}, Action::kRun, "-", ""},  // a lone dash is a name
      {{"--", "-x"}, Action::kRun, "-x", ""},
      {{"--", "--help"}, Action::kRun, "--help", ""},
      {{"lord", "--"}, Action::kRun, "lord", ""},
      {{"-h"}, Action::kHelp, std::nullopt, ""},
      {{"--help"}, Action::kHelp, std::nullopt, ""},
      {{"--version"}, Action::kVersion, std::nullopt, ""},
      {{"lord", "--help"}, Action::kHelp, std::nullopt, ""},
      {{"--help", "--bogus"}, Action::kHelp, std::nullopt, ""},
      {{"--version", "a", "b"}, Action::kVersion, std::nullopt, ""},
      {{"--bogus", "--help"}, Action::kUsageError, std::nullopt, "--bogus"},
      {{"-x"}, Action::kUsageError, std::nullopt, "-x"},
      {{"-hv"}, Action::kUsageError, std::nullopt, "-hv"},      // no joined options
      {{"--hel"}, Action::kUsageError, std::nullopt, "--hel"},  // no abbreviations
      {{"--help=yes"}, Action::kUsageError, std::nullopt, "--help=yes"},
      {{"-V"}, Action::kUsageError, std::nullopt, "-V"},
      {{"a", "b"}, Action::kUsageError, std::nullopt, "b"},
      {{"a", "--", "b"}, Action::kUsageError, std::nullopt, "b"},
      {{"a", "b", "--help"}, Action::kUsageError, std::nullopt, "b"},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (std::string_view a : c.arguments) shown += " [" + std::string(a) + "]";
    SCOPED_TRACE(shown);
    const CommandLine line = ParseCommandLine(c.arguments);
    EXPECT_EQ(line.action, c.action);
    if (c.action == Action::kRun) {
      EXPECT_EQ(line.gameDirectory, c.directory);
    }
    if (c.action == Action::kUsageError) {
      EXPECT_EQ(line.argument, c.argument);
      EXPECT_FALSE(line.problem.empty());
    }
  }
}

// A program's own options, anywhere before the directory's "--"; another
// program does not know them.
TEST(ParseCommandLine, TheProgramsOwnOptionsAreItsOnly) {
  const struct {
    std::vector<std::string_view> arguments;
    Action action;
    bool post, dryRun;
    std::optional<std::string> directory;
  } cases[] = {
      {{"--post"}, Action::kRun, true, false, std::nullopt},
      {{"--dry-run"}, Action::kRun, false, true, std::nullopt},
      {{"--post", "--dry-run", "lord"}, Action::kRun, true, true, "lord"},
      {{"lord", "--dry-run"}, Action::kRun, false, true, "lord"},
      {{"--post", "--post"}, Action::kRun, true, false, std::nullopt},
      {{"--", "--post"}, Action::kRun, false, false, "--post"},
      {{"--posts"}, Action::kUsageError, false, false, std::nullopt},
  };
  for (const auto& c : cases) {
    const CommandLine line = ParseCommandLine(c.arguments, kOptions);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.Has("--post"), c.post);
    EXPECT_EQ(line.Has("--dry-run"), c.dryRun);
    EXPECT_EQ(line.gameDirectory, c.directory);
  }
  EXPECT_EQ(ParseCommandLine(std::vector<std::string_view>{"--post"}).action, Action::kUsageError);
  EXPECT_EQ(ParseCommandLine(std::vector<std::string_view>{"--dry-run"}).action, Action::kUsageError);
}

// An option that takes the arguments behind it takes those it accepts, up
// to the first it does not, which is read as it would be anyway.
TEST(ParseCommandLine, AnOptionTakesTheArgumentsBehindItThatAreItsOwn) {
  const struct {
    std::vector<std::string_view> arguments;
    Action action;
    std::vector<std::string> letters;
    std::optional<std::string> directory;
  } cases[] = {
      {{"--show"}, Action::kRun, {}, std::nullopt},
      {{"--show", "A", "C"}, Action::kRun, {"A", "C"}, std::nullopt},
      {{"--show", "B", "lord"}, Action::kRun, {"B"}, "lord"},
      {{"--show", "A", "--post", "B"}, Action::kRun, {"A"}, "B"},
      {{"--show", "A", "--show", "G"}, Action::kRun, {"A", "G"}, std::nullopt},
      {{"lord", "--show", "D"}, Action::kRun, {"D"}, "lord"},
      {{"--show", "--", "A"}, Action::kRun, {}, "A"},
      {{"--show", "A", "lord", "B"}, Action::kUsageError, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (std::string_view a : c.arguments) shown += " [" + std::string(a) + "]";
    SCOPED_TRACE(shown);
    const CommandLine line = ParseCommandLine(c.arguments, kOptions);
    EXPECT_EQ(line.action, c.action);
    if (c.action != Action::kRun) continue;
    EXPECT_TRUE(line.Has("--show"));
    EXPECT_EQ(line.OperandsOf("--show"), c.letters);
    EXPECT_EQ(line.gameDirectory, c.directory);
  }
  EXPECT_EQ(ParseCommandLine(std::vector<std::string_view>{"lord"}, kOptions).OperandsOf("--show"),
            std::vector<std::string>{});
}

// The same options, but --show excludes --post.
constexpr std::string_view kNotWithShow[] = {"--post"};
constexpr ProgramOption kExclusive[] = {
    {.name = "--post", .help = "post this run"},
    {.name = "--dry-run", .help = "the whole run, but nothing written"},
    {.name = "--show",
     .help = "show the messages named",
     .takes = IsLetter,
     .operands = "[LETTER...]",
     .excludes = kNotWithShow},
};

// Two options that exclude each other, in either order and wherever they
// stand, are a usage error at the later one, naming the earlier; beside
// any other option each runs as ever.
TEST(ParseCommandLine, OptionsThatExcludeEachOtherAreAUsageErrorInEitherOrder) {
  const struct {
    std::vector<std::string_view> arguments;
    Action action;
    std::string argument;  // the one at fault
    std::string problem;
  } cases[] = {
      {{"--show", "--post"}, Action::kUsageError, "--post", "cannot be given with --show"},
      {{"--post", "--show"}, Action::kUsageError, "--show", "cannot be given with --post"},
      {{"--show", "A", "C", "--post"}, Action::kUsageError, "--post", "cannot be given with --show"},
      {{"--post", "lord", "--show", "B"}, Action::kUsageError, "--show", "cannot be given with --post"},
      {{"--dry-run", "--post", "--show"}, Action::kUsageError, "--show", "cannot be given with --post"},
      {{"--show", "--post", "--help"}, Action::kUsageError, "--post", "cannot be given with --show"},
      {{"--help", "--show", "--post"}, Action::kHelp, "", ""},
      {{"--show", "--dry-run"}, Action::kRun, "", ""},
      {{"--show", "--show", "A"}, Action::kRun, "", ""},
      {{"--post", "--post", "--dry-run"}, Action::kRun, "", ""},
      {{"--show", "--", "--post"}, Action::kRun, "", ""},  // a directory named --post
  };
  for (const auto& c : cases) {
    std::string shown;
    for (std::string_view a : c.arguments) shown += " [" + std::string(a) + "]";
    SCOPED_TRACE(shown);
    const CommandLine line = ParseCommandLine(c.arguments, kExclusive);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.argument, c.argument);
    EXPECT_EQ(line.problem, c.problem);
  }
  // Without excludes the same options go together.
  EXPECT_EQ(ParseCommandLine(std::vector<std::string_view>{"--show", "--post"}, kOptions).action,
            Action::kRun);
}

// Windows users ask for help with /?, which no Windows folder can be
// named; on POSIX "/?" is a directory like any other.
TEST(ParseCommandLine, TakesSlashQuestionMarkForHelpOnWindowsOnly) {
  const struct {
    std::vector<std::string_view> arguments;
    Action windows;
    Action posix;
    std::optional<std::string> directory;  // where both run
  } cases[] = {
      {{"/?"}, Action::kHelp, Action::kRun, "/?"},
      {{"C:\\BBS\\LORD", "/?"}, Action::kHelp, Action::kUsageError, std::nullopt},
      {{"/?", "--bogus"}, Action::kHelp, Action::kUsageError, std::nullopt},
      {{"--version", "/?"}, Action::kVersion, Action::kVersion, std::nullopt},
      {{"--", "/?"}, Action::kRun, Action::kRun, "/?"},  // an operand after --, on Windows too
      {{"/h"}, Action::kRun, Action::kRun, "/h"},        // a root-relative name, no option
      {{"/?x"}, Action::kRun, Action::kRun, "/?x"},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (std::string_view a : c.arguments) shown += " [" + std::string(a) + "]";
    SCOPED_TRACE(shown);
    const CommandLine windows = ParseCommandLine(c.arguments, {}, CommandLineConventions::kWindows);
    const CommandLine posix = ParseCommandLine(c.arguments, {}, CommandLineConventions::kPosix);
    EXPECT_EQ(windows.action, c.windows);
    EXPECT_EQ(posix.action, c.posix);
    if (c.windows == Action::kRun) {
      EXPECT_EQ(windows.gameDirectory, c.directory);
    }
    if (c.posix == Action::kRun) {
      EXPECT_EQ(posix.gameDirectory, c.directory);
    }
  }
  EXPECT_EQ(ParseCommandLine(std::vector<std::string_view>{"/?"}).action,
            kThisSystemsConventions == CommandLineConventions::kWindows ? Action::kHelp : Action::kRun);
}

TEST(ParseCommandLine, SaysWhatIsWrong) {
  EXPECT_EQ(ParseCommandLine(std::vector<std::string_view>{"--bogus"}).problem, "unknown option");
  EXPECT_EQ(ParseCommandLine(std::vector<std::string_view>{"a", "b"}).problem,
            "only one game directory can be named");
}

constexpr ProgramDescription kWithOptions = {
    .name = "KAVRO",
    .moduleName = "KAVRO",
    .about = "Posts now and then.\n",
    .options = kOptions,
    .closing = "Exit status: 0 at the end.\n",
};
constexpr ProgramDescription kWithout = {
    .name = "KAVROCFG",
    .moduleName = "KAVROCFG",
    .about = "Writes the messages.\n",
    .closing = "\nExit status: 0 at the end; 1 when a piped answer is refused.\n",
};

void ExpectLinesFitTheTerminal(const std::string& usage) {
  for (std::size_t at = 0, next; at < usage.size(); at = next + 1) {
    next = usage.find('\n', at);
    EXPECT_LE(next - at, 79u) << "a line for an 80-column terminal: " << usage.substr(at, next - at);
  }
}

// The usage, whole, as the program's description makes it: its synopsis
// with its options, what it does, the game directory, the shared options
// and its own with their help, its closing lines, the manual.
TEST(UsageText, IsTheProgramsDescriptionInTheUsagesShape) {
  EXPECT_EQ(UsageText(kWithout, CommandLineConventions::kPosix),
            "Usage: KAVROCFG [GAME-DIRECTORY]\n"
            "       KAVROCFG -h | --help | --version\n"
            "Writes the messages.\n"
            "\n"
            "GAME-DIRECTORY is the LORD directory to work in, as if the program had\n"
            "been started there; without it the program works in the current one.\n"
            "Put -- before a name that begins with -.\n"
            "\n"
            "  -h, --help   show this help and exit\n"
            "  --version    show the version and exit\n"
            "\n"
            "Exit status: 0 at the end; 1 when a piped answer is refused.\n"
            "The sysop's manual, KAVRO.DOC, tells the rest.\n");
  EXPECT_EQ(UsageText(kWithOptions, CommandLineConventions::kWindows, "C:\\KAVRO\\KAVRO.DOC"),
            "Usage: KAVRO [--post] [--dry-run] [--show [LETTER...]] [GAME-DIRECTORY]\n"
            "       KAVRO /? | -h | --help | --version\n"
            "Posts now and then.\n"
            "\n"
            "GAME-DIRECTORY is the LORD directory to work in, as if the program had\n"
            "been started there; without it the program works in the current one.\n"
            "Put -- before a name that begins with -.\n"
            "\n"
            "  /?, -h, --help   show this help and exit\n"
            "  --version        show the version and exit\n"
            "  --post           post this run\n"
            "  --dry-run        the whole run, but nothing written\n"
            "  --show [LETTER...]\n"
            "                   show the messages named\n"
            "Exit status: 0 at the end.\n"
            "The sysop's manual, C:\\KAVRO\\KAVRO.DOC, tells the rest.\n");
}

// An option that excludes others has a synopsis line of its own, and no
// place on the line of those it excludes.
TEST(UsageText, GivesAnOptionThatExcludesOthersASynopsisLineOfItsOwn) {
  const ProgramDescription program = {.name = "KAVRO", .moduleName = "KAVRO", .options = kExclusive};
  const std::string usage = UsageText(program, CommandLineConventions::kPosix);
  EXPECT_TRUE(
      usage.starts_with("Usage: KAVRO [--post] [--dry-run] [GAME-DIRECTORY]\n"
                        "       KAVRO --show [LETTER...] [GAME-DIRECTORY]\n"
                        "       KAVRO -h | --help | --version\n"))
      << usage;
  EXPECT_NE(usage.find("\n  --show [LETTER...]\n               show the messages named\n"), std::string::npos)
      << usage;
}

// A help longer than a line goes on in the help's column, each line ending
// by column 75, the words as they were.
TEST(UsageText, WrapsAnOptionsHelpInItsColumn) {
  const ProgramOption longHelp[] = {
      {.name = "--post",
       .help = "post this run whatever the chance (the message still picked at random): to try a set-up, or "
               "one post from a daily timer"},
  };
  const ProgramDescription program = {.name = "KAVRO", .moduleName = "KAVRO", .options = longHelp};
  const std::string posix = UsageText(program, CommandLineConventions::kPosix);
  EXPECT_NE(posix.find("\n  --post       post this run whatever the chance (the message still picked\n"
                       "               at random): to try a set-up, or one post from a daily timer\n"),
            std::string::npos)
      << posix;
  const std::string windows = UsageText(program, CommandLineConventions::kWindows);
  EXPECT_NE(windows.find("\n  --post           post this run whatever the chance (the message still\n"
                         "                   picked at random): to try a set-up, or one post from a\n"
                         "                   daily timer\n"),
            std::string::npos)
      << windows;
  ExpectLinesFitTheTerminal(posix);
  ExpectLinesFitTheTerminal(windows);
}

// The manual's place follows the program's: the documents' directory as
// the build sees it from the programs', under wherever they were installed.
TEST(ManualPlace, IsTheDocumentsDirectoryBesideTheProgramsOne) {
  EXPECT_EQ(ManualPlace("/usr/bin", "../share/doc/kavro/KAVRO.DOC"), "/usr/share/doc/kavro/KAVRO.DOC");
  EXPECT_EQ(ManualPlace("/home/sysop/kavro/bin", "../share/doc/kavro/KAVRO.DOC"),
            "/home/sysop/kavro/share/doc/kavro/KAVRO.DOC");
  EXPECT_EQ(ManualPlace("C:\\BBS\\LORD", "KAVRO.DOC"), "C:\\BBS\\LORD\\KAVRO.DOC");
  EXPECT_EQ(ManualPlace("", "../share/doc/kavro/KAVRO.DOC"), "../share/doc/kavro/KAVRO.DOC");
  EXPECT_NE(UsageText(kWithOptions, kThisSystemsConventions, "/usr/share/doc/kavro/KAVRO.DOC")
                .find("The sysop's manual, /usr/share/doc/kavro/KAVRO.DOC, tells the rest."),
            std::string::npos);
}

// (The system tests hold it against the project's version.)
TEST(VersionText, IsTheNameAndADottedVersionOnOneLine) {
  for (const char* name : {"KAVRO", "KAVROCFG"}) {
    const std::string text = VersionText(name);
    ASSERT_TRUE(text.starts_with(std::string(name) + " ")) << text;
    const std::string version = text.substr(std::string(name).size() + 1);
    ASSERT_TRUE(version.ends_with("\n")) << text;
    // The one version text, as the exit screen gives it too.
    EXPECT_EQ(version, std::string(KAVRO_VERSION_TEXT) + "\n");
    EXPECT_EQ(std::string(KAVRO_VERSION_TEXT).find_first_not_of("0123456789."),
              std::string(KAVRO_VERSION_TEXT).find(' '))
        << text;
    EXPECT_NE(version.find('.'), std::string::npos) << text;
  }
}

}  // namespace
