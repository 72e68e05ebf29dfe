#include "common/program/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using Action = CommandLine::Action;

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

// The poster's options, anywhere before the directory's "--"; another
// program does not know them.
TEST(ParseCommandLine, ThePostersOptionsAreItsOwn) {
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
      {{"--", "--post"}, Action::kRun, false, false, "--post"},
      {{"--posts"}, Action::kUsageError, false, false, std::nullopt},
  };
  for (const auto& c : cases) {
    const CommandLine line = ParseCommandLine(c.arguments, kThisSystemsConventions, true);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.post, c.post);
    EXPECT_EQ(line.dryRun, c.dryRun);
    EXPECT_EQ(line.gameDirectory, c.directory);
  }
  EXPECT_EQ(ParseCommandLine({"--post"}).action, Action::kUsageError);
  EXPECT_EQ(ParseCommandLine({"--dry-run"}).action, Action::kUsageError);
}

// With --preview, wherever it stands before "--", an operand of one letter
// names a message and any other the game directory; without it a letter
// is a directory's name, as it always was.
TEST(ParseCommandLine, PreviewTakesLettersForMessages) {
  const struct {
    std::vector<std::string_view> arguments;
    Action action;
    std::string letters;
    std::optional<std::string> directory;
    std::string argument;  // the one at fault
  } cases[] = {
      {{"--preview"}, Action::kRun, "", std::nullopt, ""},
      {{"--preview", "c", "A", "g"}, Action::kRun, "CAG", std::nullopt, ""},
      {{"--preview", "c", "c"}, Action::kRun, "C", std::nullopt, ""},
      {{"--preview", "g", "f", "e", "d", "c", "b", "a", "G"}, Action::kRun, "GFEDCBA", std::nullopt, ""},
      {{"b", "lord", "--preview", "e"}, Action::kRun, "BE", "lord", ""},
      {{"--preview", "./a"}, Action::kRun, "", "./a", ""},
      {{"--preview", "--", "a", "-x"}, Action::kRun, "A", "-x", ""},
      {{"--", "--preview", "a"}, Action::kUsageError, "", std::nullopt, "a"},  // two directories
      {{"a"}, Action::kRun, "", "a", ""},
      {{"--preview", "h"}, Action::kUsageError, "", std::nullopt, "h"},
      {{"--preview", "1"}, Action::kRun, "", "1", ""},
      {{"--preview", "ab"}, Action::kRun, "", "ab", ""},
      {{"--preview", "lord", "nodes"}, Action::kUsageError, "", std::nullopt, "nodes"},
      {{"--preview", "--post"}, Action::kUsageError, "", std::nullopt, "--post"},
      {{"--dry-run", "--preview", "a"}, Action::kUsageError, "", std::nullopt, "--dry-run"},
      {{"--preview", "--help"}, Action::kHelp, "", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (std::string_view a : c.arguments) shown += " [" + std::string(a) + "]";
    SCOPED_TRACE(shown);
    const CommandLine line = ParseCommandLine(c.arguments, kThisSystemsConventions, true);
    EXPECT_EQ(line.action, c.action);
    if (c.action == Action::kRun) {
      EXPECT_EQ(line.preview, c.arguments != std::vector<std::string_view>{"a"});
      EXPECT_EQ(std::string(line.messageLetters.data()), c.letters);
      EXPECT_EQ(line.gameDirectory, c.directory);
    }
    if (c.action == Action::kUsageError) {
      EXPECT_EQ(line.argument, c.argument);
      EXPECT_FALSE(line.problem.empty());
    }
  }
  EXPECT_EQ(ParseCommandLine({"--preview"}).action, Action::kUsageError);  // not KAVROCFG's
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
    const CommandLine windows = ParseCommandLine(c.arguments, CommandLineConventions::kWindows);
    const CommandLine posix = ParseCommandLine(c.arguments, CommandLineConventions::kPosix);
    EXPECT_EQ(windows.action, c.windows);
    EXPECT_EQ(posix.action, c.posix);
    if (c.windows == Action::kRun) {
      EXPECT_EQ(windows.gameDirectory, c.directory);
    }
    if (c.posix == Action::kRun) {
      EXPECT_EQ(posix.gameDirectory, c.directory);
    }
  }
  EXPECT_EQ(ParseCommandLine({"/?"}).action,
            kThisSystemsConventions == CommandLineConventions::kWindows ? Action::kHelp : Action::kRun);
}

TEST(ParseCommandLine, SaysWhatIsWrong) {
  EXPECT_EQ(ParseCommandLine({"--bogus"}).problem, "unknown option");
  EXPECT_EQ(ParseCommandLine({"a", "b"}).problem, "only one game directory can be named");
}

// The usage names the program, says how to name the game directory and
// what the options are, and points to the manual.
TEST(UsageText, TellsEachProgramsCommandLine) {
  for (const char* name : {"KAVRO", "KAVROCFG"}) {
    SCOPED_TRACE(name);
    const std::string usage = UsageText(name);
    const std::string options = std::string(name) == "KAVRO" ? " [--post] [--dry-run]" : "";
    EXPECT_TRUE(usage.starts_with("Usage: " + std::string(name) + options + " [GAME-DIRECTORY]\n")) << usage;
    for (const char* must : {"GAME-DIRECTORY is the LORD directory", "-h, --help", "--version",
                             "Put -- before", "KAVRO.DOC", "Exit status: 0"}) {
      EXPECT_NE(usage.find(must), std::string::npos) << must;
    }
    EXPECT_TRUE(usage.ends_with("\n"));
    for (std::size_t at = 0, next; at < usage.size(); at = next + 1) {
      next = usage.find('\n', at);
      EXPECT_LE(next - at, 79u) << "a line for an 80-column terminal: " << usage.substr(at, next - at);
    }
  }
  // Both end with 1 after a failure report; only the configuration program
  // reads answers that can be refused.
  EXPECT_NE(UsageText("KAVROCFG").find("1 after a failure report or when a piped"), std::string::npos);
  EXPECT_NE(UsageText("KAVRO").find("1 after a failure report;"), std::string::npos);
  EXPECT_EQ(UsageText("KAVRO").find("piped"), std::string::npos);
  // The poster's own options, and only its.
  for (const char* option : {"--post", "--dry-run", "--preview [LETTER...]"}) {
    EXPECT_NE(UsageText("KAVRO").find(option), std::string::npos) << option;
    EXPECT_EQ(UsageText("KAVROCFG").find(option), std::string::npos) << option;
  }
  // The Windows usage names /? too, with the other ways to ask; the POSIX
  // one does not.
  for (const char* name : {"KAVRO", "KAVROCFG"}) {
    const std::string windows = UsageText(name, CommandLineConventions::kWindows);
    EXPECT_NE(windows.find(std::string(name) + " /? | -h | --help | --version\n"), std::string::npos)
        << windows;
    EXPECT_NE(windows.find("\n  /?, -h, --help   show this help and exit\n"), std::string::npos) << windows;
    const std::string posix = UsageText(name, CommandLineConventions::kPosix);
    EXPECT_EQ(posix.find("/?"), std::string::npos) << posix;
    EXPECT_NE(posix.find("\n  -h, --help   show this help and exit\n"), std::string::npos) << posix;
    for (std::size_t at = 0, next; at < windows.size(); at = next + 1) {
      next = windows.find('\n', at);
      EXPECT_LE(next - at, 79u) << windows.substr(at, next - at);
    }
  }
}

// The manual's place follows the program's: the documents' directory as
// the build sees it from the programs', under wherever they were installed.
TEST(ManualPlace, IsTheDocumentsDirectoryBesideTheProgramsOne) {
  EXPECT_EQ(ManualPlace("/usr/bin", "../share/doc/kavro/KAVRO.DOC"), "/usr/share/doc/kavro/KAVRO.DOC");
  EXPECT_EQ(ManualPlace("/home/sysop/kavro/bin", "../share/doc/kavro/KAVRO.DOC"),
            "/home/sysop/kavro/share/doc/kavro/KAVRO.DOC");
  EXPECT_EQ(ManualPlace("C:\\BBS\\LORD", "KAVRO.DOC"), "C:\\BBS\\LORD\\KAVRO.DOC");
  EXPECT_EQ(ManualPlace("", "../share/doc/kavro/KAVRO.DOC"), "../share/doc/kavro/KAVRO.DOC");
  EXPECT_NE(UsageText("KAVRO", kThisSystemsConventions, "/usr/share/doc/kavro/KAVRO.DOC")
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
