// Both programs as a shell or a script runs them: their command line
// (--help, --version, a game directory named, usage errors) and KAVROCFG
// driven by piped answers, run for real in scratch directories.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/config_on_terminal.h"
#include "tests/support/file_bytes.h"
#include "tests/support/program_run.h"
#include "tests/support/records.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/skip.h"
#include "tests/support/unprivileged.h"

namespace {

using test_support::DirectoryBytes;
using test_support::DirectorySnapshot;
using test_support::RedirectedRun;
using test_support::RunRedirected;
using test_support::ScratchDir;
using test_support::TextRecord;

// The name serves twice: it labels the traces and is the text the program itself must print in its
// usage, version and error lines.
struct Program {
  const char* name;
  const char* binary;
};
// The poster has to stay first, because the absolute-name check below runs kPrograms[0] and
// expects lognow.txt from it.
const Program kPrograms[] = {{"KAVRO", KAVRO_BINARY}, {"KAVROCFG", KAVROCFG_BINARY}};

// Answers that would store a message, were they ever read.
constexpr const char* kScript = "a\nHello\nx\n";

// Puts the binary in front of the arguments as argv[0] and gives the run ten seconds, after which
// callers see finished as false. The script is piped in by default even where nothing should be
// read, so a program that wrongly went on to its menu would leave a stored message for the
// directory checks to find.
RedirectedRun RunProgram(const Program& program, const std::vector<std::string>& arguments,
                         const std::string& directory, std::string_view input = kScript,
                         const std::vector<std::string>& env = {}) {
  std::vector<std::string> argv = {program.binary};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunRedirected(argv, directory, input, std::chrono::seconds(10), env);
}

// A failed ASSERT leaves only this helper, not the test that called it; the test is marked failed
// but runs on.
void MakeDirectory(const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0777), 0) << path; }

TEST(CommandLineTest, HelpAndVersionPrintBeforeAnyFileIsTouched) {
  const std::vector<std::vector<std::string>> asks = {
      {"--help"}, {"-h"}, {"--version"}, {"--help", "/no/such/directory"}, {"game", "--version"}};
  for (const Program& program : kPrograms) {
    for (const std::vector<std::string>& arguments : asks) {
      SCOPED_TRACE(std::string(program.name) + " " + arguments.front());
      ScratchDir dir;
      MakeDirectory(dir.PathOf("game"));
      const RedirectedRun run = RunProgram(program, arguments, dir.path());
      ASSERT_TRUE(run.finished);
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_EQ(run.errors, "");
      const bool version = arguments.front() == "--version" || arguments.back() == "--version";
      if (version) {
        EXPECT_EQ(run.output, std::string(program.name) + " " + KAVRO_PROJECT_VERSION + "\n");
      } else {
        EXPECT_TRUE(run.output.starts_with("Usage: " + std::string(program.name) +
                                           (std::string(program.name) == "KAVRO"
                                                ? " [--post] [--dry-run] [GAME-DIRECTORY]\n"
                                                  "       KAVRO --preview [LETTER...]"
                                                : "") +
                                           " [GAME-DIRECTORY]\n"))
            << run.output;
        EXPECT_NE(run.output.find("KAVRO.DOC"), std::string::npos) << run.output;
      }
      EXPECT_EQ(DirectoryBytes(dir.path()), (DirectorySnapshot{{"game", "<dir>"}}));
      EXPECT_EQ(DirectoryBytes(dir.PathOf("game")), DirectorySnapshot{});
    }
  }
}

std::string HelpOf(const Program& program) {
  ScratchDir dir;
  const RedirectedRun run = RunProgram(program, {"--help"}, dir.path());
  EXPECT_TRUE(run.finished);
  return run.output;
}

// Each program's usage tells its own command line: its options and only
// its, how to name the game directory, the exit status, the manual.
TEST(CommandLineTest, EachProgramsHelpTellsItsOwnCommandLine) {
  const std::string kavro = HelpOf(kPrograms[0]);
  const std::string kavrocfg = HelpOf(kPrograms[1]);
  for (const std::string* usage : {&kavro, &kavrocfg}) {
    for (const char* must :
         {"GAME-DIRECTORY is the LORD directory", "\n  -h, --help   show this help and exit\n", "--version",
          "Put -- before", "KAVRO.DOC", "Exit status: 0"}) {
      EXPECT_NE(usage->find(must), std::string::npos) << must << " in\n" << *usage;
    }
    EXPECT_EQ(usage->find("/?"), std::string::npos) << *usage;
    // (But the manual's line, which names where this build keeps it.)
    for (std::size_t at = 0, next; at < usage->size(); at = next + 1) {
      next = usage->find('\n', at);
      if (usage->substr(at).starts_with("The sysop's manual, ")) continue;
      EXPECT_LE(next - at, 79u) << "a line for an 80-column terminal: " << usage->substr(at, next - at);
    }
  }
  // Both end with 1 after a failure report; only the configuration program
  // reads answers that can be refused.
  EXPECT_NE(kavrocfg.find("1 after a failure report or when a piped"), std::string::npos);
  EXPECT_NE(kavro.find("1 after a failure report;"), std::string::npos);
  EXPECT_EQ(kavro.find("piped"), std::string::npos);
  // The poster's own options, and only its.
  for (const char* option : {"\n  --post       ", "\n  --dry-run    "}) {
    EXPECT_NE(kavro.find(option), std::string::npos) << option;
    EXPECT_EQ(kavrocfg.find(option), std::string::npos) << option;
  }
}

// Named absolutely, relatively (from the current directory), with a
// trailing slash, or as "-x" after "--": the program works there as if
// started in it, and the current directory keeps only what it had.
TEST(CommandLineTest, ANamedGameDirectoryIsUsedAndTheCurrentOneLeftAlone) {
  struct Case {
    std::vector<std::string> arguments;
    std::string game;  // relative to the current directory
  };
  ScratchDir elsewhere;
  // "nodes/../lord" resolves only while "nodes" exists, which is why that directory is made as
  // well. "-x" needs the "--" before it, or it would be taken for an option.
  const Case cases[] = {
      {{"lord"}, "lord"},
      {{"lord/"}, "lord"},
      {{"--", "-x"}, "-x"},
      {{"nodes/../lord"}, "lord"},
  };
  for (const Program& program : kPrograms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(program.name) + " " + c.arguments.back());
      ScratchDir dir;
      for (const char* sub : {"lord", "-x", "nodes"}) MakeDirectory(dir.PathOf(sub));
      const RedirectedRun run = RunProgram(program, c.arguments, dir.path());
      ASSERT_TRUE(run.finished);
      EXPECT_EQ(run.exitCode, 0) << run.errors;
      EXPECT_EQ(run.errors, "");
      // All three directories are made for every case, so the same listing is expected each time;
      // a data file written to the current directory instead of the named one would be an extra
      // entry here.
      EXPECT_EQ(DirectoryBytes(dir.path()),
                (DirectorySnapshot{{"lord", "<dir>"}, {"-x", "<dir>"}, {"nodes", "<dir>"}}));
      const DirectorySnapshot game = DirectoryBytes(dir.PathOf(c.game));
      // Wrapping the literal in a std::string compares the characters; two bare const char
      // pointers would be compared by address.
      if (program.name == std::string("KAVRO")) {
        EXPECT_EQ(game.size(), 3u);
        EXPECT_TRUE(game.contains("lognow.txt"));
        EXPECT_NE(run.output.find("The Random Number was:"), std::string::npos);
      } else {
        EXPECT_EQ(game.size(), 4u);
        // The piped answers choose "a", type Hello and leave with "x", so the message file must
        // hold exactly that one record.
        EXPECT_EQ(game.at("KAVRO.DAT"), TextRecord("Hello"));
      }
    }
  }
  // An absolute name, from a directory that is no game's.
  ScratchDir dir;
  const RedirectedRun run = RunProgram(kPrograms[0], {elsewhere.path()}, dir.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(DirectoryBytes(elsewhere.path()).contains("lognow.txt"));
  EXPECT_EQ(DirectoryBytes(dir.path()), DirectorySnapshot{});
}

// A usage error: one line on standard error that names the argument,
// status 2, nothing written to standard output and nothing created, in
// the current directory or in one that was named.
TEST(CommandLineTest, BadArgumentsGiveStatus2AndCreateNothing) {
  const struct {
    std::vector<std::string> arguments;
    std::string message;  // behind "NAME: "
  } cases[] = {
      {{"--bogus"}, "--bogus: unknown option (NAME --help tells the usage)"},
      {{"-x"}, "-x: unknown option (NAME --help tells the usage)"},
      {{"--hel"}, "--hel: unknown option (NAME --help tells the usage)"},
      {{"-hv"}, "-hv: unknown option (NAME --help tells the usage)"},
      {{"--version=2"}, "--version=2: unknown option (NAME --help tells the usage)"},
      {{"lord", "--bogus"}, "--bogus: unknown option (NAME --help tells the usage)"},
      {{"lord", "other"}, "other: only one game directory can be named (NAME --help tells the usage)"},
      {{"missing"}, "missing: No such directory"},
      {{"/bbs/lord"}, "/bbs/lord: No such directory"},
      {{"--", "-x"}, "-x: No such directory"},
      {{""}, ": No such directory"},
      {{"file"}, "file: Not a directory"},
      {{"file/lord"}, "file/lord: Not a directory"},
      // Control bytes from the command line reach no terminal: a name
      // could otherwise recolour or retitle it, or forge a line of a log.
      {{"\x1b[31mRED\x1b]0;title\a"}, "\\033[31mRED\\033]0;title\\007: No such directory"},
      {{"--\x1b[2J"}, "--\\033[2J: unknown option (NAME --help tells the usage)"},
      {{"one\nKAVRO: posted"}, "one\\012KAVRO: posted: No such directory"},
  };
  for (const Program& program : kPrograms) {
    for (const auto& c : cases) {
      std::string shown;
      for (const std::string& a : c.arguments) shown += " [" + a + "]";
      SCOPED_TRACE(program.name + shown);
      ScratchDir dir;
      for (const char* sub : {"lord", "other"}) MakeDirectory(dir.PathOf(sub));
      dir.Write("file", "not a directory");
      const DirectorySnapshot before = DirectoryBytes(dir.path());
      const RedirectedRun run = RunProgram(program, c.arguments, dir.path());
      ASSERT_TRUE(run.finished);
      EXPECT_EQ(run.exitCode, 2);
      std::string message = c.message;
      if (const auto at = message.find("NAME"); at != std::string::npos) message.replace(at, 4, program.name);
      EXPECT_EQ(run.errors, std::string(program.name) + ": " + message + "\n");
      EXPECT_EQ(run.output, "");
      EXPECT_EQ(DirectoryBytes(dir.path()), before);
      for (const char* sub : {"lord", "other"})
        EXPECT_EQ(DirectoryBytes(dir.PathOf(sub)), DirectorySnapshot{});
    }
  }
}

// The poster's last line names the directory it worked in with its
// control bytes escaped, as every message shows a name from outside.
TEST(CommandLineTest, TheLastLineShowsTheDirectorysControlBytesEscaped) {
  ScratchDir dir;
  const std::string name = "lord\x1b]0;owned\a\x1b[2J";
  MakeDirectory(dir.PathOf(name));
  const RedirectedRun run = RunProgram(kPrograms[0], {"--post", name}, dir.path(), "");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_NE(run.output.find(" in " + dir.path() + "/lord\\033]0;owned\\007\\033[2J\n"), std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find('\a'), std::string::npos) << run.output;
}

// The preview's letters are those right behind --preview, A to G in either
// case; a game directory named so is given by its path or before the
// option, and a letter beyond G is a directory's name as ever. KAVROCFG
// knows no preview.
TEST(CommandLineTest, ThePreviewsLettersAndAGameDirectoryAreToldApart) {
  ScratchDir dir;
  MakeDirectory(dir.PathOf("c"));
  dir.Write("c/KAVRO.DAT", TextRecord("Cee"));
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--preview", "a", "./c"}, {"c", "--preview", "A"}}) {
    SCOPED_TRACE(arguments[0]);
    const RedirectedRun run = RunProgram(kPrograms[0], arguments, dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(run.output.starts_with("  Cee\n")) << run.output;
    EXPECT_NE(run.output.find("KAVRO: preview of message A: no warnings"), std::string::npos) << run.output;
  }
  const RedirectedRun beyond = RunProgram(kPrograms[0], {"--preview", "h"}, dir.path());
  EXPECT_EQ(beyond.exitCode, 2);
  EXPECT_EQ(beyond.errors, "KAVRO: h: No such directory\n");
  const RedirectedRun config = RunProgram(kPrograms[1], {"--preview"}, dir.path());
  EXPECT_EQ(config.exitCode, 2);
  EXPECT_EQ(config.errors, "KAVROCFG: --preview: unknown option (KAVROCFG --help tells the usage)\n");
  EXPECT_EQ(DirectoryBytes(dir.path()), (DirectorySnapshot{{"c", "<dir>"}}));
  EXPECT_EQ(DirectoryBytes(dir.PathOf("c")), (DirectorySnapshot{{"KAVRO.DAT", TextRecord("Cee")}}));
}

// A preview posts nothing, so --post or --dry-run beside it, in either
// order, is a usage error that names the two: nothing is read, created or
// posted.
TEST(CommandLineTest, ThePreviewWithPostOrDryRunIsAUsageError) {
  const struct {
    std::vector<std::string> arguments;
    std::string errors;
  } cases[] = {
      {{"--preview", "--post"},
       "KAVRO: --post: cannot be given with --preview (KAVRO --help tells the usage)\n"},
      {{"--post", "--preview"},
       "KAVRO: --preview: cannot be given with --post (KAVRO --help tells the usage)\n"},
      {{"--preview", "a", "c", "--dry-run", "game"},
       "KAVRO: --dry-run: cannot be given with --preview (KAVRO --help tells the usage)\n"},
      {{"game", "--dry-run", "--preview", "b"},
       "KAVRO: --preview: cannot be given with --dry-run (KAVRO --help tells the usage)\n"},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += " " + a;
    SCOPED_TRACE(shown);
    ScratchDir dir;
    MakeDirectory(dir.PathOf("game"));
    dir.Write("game/KAVRO.DAT", TextRecord("Hello"));
    // A chance of 0 posts on every run: a post would show in the news file.
    const RedirectedRun run = RunProgram(kPrograms[0], c.arguments, dir.path());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(DirectoryBytes(dir.path()), (DirectorySnapshot{{"game", "<dir>"}}));
    EXPECT_EQ(DirectoryBytes(dir.PathOf("game")), (DirectorySnapshot{{"KAVRO.DAT", TextRecord("Hello")}}));
  }
}

// A directory that the user may not enter: the system's own words.
TEST(CommandLineTest, ADirectoryThatCannotBeEnteredIsAUsageErrorToo) {
  // Root is needed to switch to another user, and the program must not keep root's rights, since
  // root enters a directory whatever its mode.
  if (::geteuid() != 0) SKIP_CASE("needs root, to run the program as nobody (setpriv)");
  ScratchDir dir;
  MakeDirectory(dir.PathOf("locked"));
  // Only the owner, root, may enter with mode 0700.
  ASSERT_EQ(::chmod(dir.PathOf("locked").c_str(), 0700), 0);
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    const RedirectedRun run =
        RunRedirected(test_support::AsNobody({program.binary, "locked"}), dir.path(), kScript);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.errors, std::string(program.name) + ": locked: Permission denied\n");
    // The test itself still runs as root and can therefore list the locked directory.
    EXPECT_EQ(DirectoryBytes(dir.PathOf("locked")), DirectorySnapshot{});
  }
}

}  // namespace
