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

struct Program {
  const char* name;
  const char* binary;
};
const Program kPrograms[] = {{"KAVRO", KAVRO_BINARY}, {"KAVROCFG", KAVROCFG_BINARY}};

// Answers that would store a message, were they ever read.
constexpr const char* kScript = "a\nHello\nx\n";

RedirectedRun RunProgram(const Program& program, const std::vector<std::string>& arguments,
                         const std::string& directory, std::string_view input = kScript,
                         const std::vector<std::string>& env = {}) {
  std::vector<std::string> argv = {program.binary};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunRedirected(argv, directory, input, std::chrono::seconds(10), env);
}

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
        EXPECT_TRUE(run.output.starts_with(
            "Usage: " + std::string(program.name) +
            (std::string(program.name) == "KAVRO" ? " [--post] [--dry-run]" : "") + " [GAME-DIRECTORY]\n"))
            << run.output;
        EXPECT_NE(run.output.find("KAVRO.DOC"), std::string::npos) << run.output;
      }
      EXPECT_EQ(DirectoryBytes(dir.path()), (DirectorySnapshot{{"game", "<dir>"}}));
      EXPECT_EQ(DirectoryBytes(dir.PathOf("game")), DirectorySnapshot{});
    }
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
      EXPECT_EQ(DirectoryBytes(dir.path()),
                (DirectorySnapshot{{"lord", "<dir>"}, {"-x", "<dir>"}, {"nodes", "<dir>"}}));
      const DirectorySnapshot game = DirectoryBytes(dir.PathOf(c.game));
      if (program.name == std::string("KAVRO")) {
        EXPECT_EQ(game.size(), 3u);
        EXPECT_TRUE(game.contains("lognow.txt"));
        EXPECT_NE(run.output.find("The Random Number was:"), std::string::npos);
      } else {
        EXPECT_EQ(game.size(), 4u);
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

// The poster's preview: a letter beyond G, a second directory, or an option
// that would post is a usage error; a letter without --preview is a
// directory's name, and KAVROCFG knows no preview.
TEST(CommandLineTest, APreviewsBadArgumentsGiveStatus2) {
  const struct {
    const Program& program;
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {kPrograms[0], {"--preview", "h"}, "h: no message has this letter (A to G)"},
      {kPrograms[0], {"--preview", "lord", "other"}, "other: only one game directory can be named"},
      {kPrograms[0], {"--preview", "--post"}, "--post: a preview posts nothing, so it takes no such option"},
      {kPrograms[0],
       {"--dry-run", "c", "--preview"},
       "--dry-run: a preview posts nothing, so it takes no such option"},
      {kPrograms[1], {"--preview"}, "--preview: unknown option"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program.name) + " " + c.arguments.back());
    ScratchDir dir;
    for (const char* sub : {"lord", "other"}) MakeDirectory(dir.PathOf(sub));
    const RedirectedRun run = RunProgram(c.program, c.arguments, dir.path());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.errors, std::string(c.program.name) + ": " + c.message + " (" + c.program.name +
                              " --help tells the usage)\n");
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(DirectoryBytes(dir.path()), (DirectorySnapshot{{"lord", "<dir>"}, {"other", "<dir>"}}));
  }
  ScratchDir dir;
  const RedirectedRun letter = RunProgram(kPrograms[0], {"c"}, dir.path());
  EXPECT_EQ(letter.exitCode, 2);
  EXPECT_EQ(letter.errors, "KAVRO: c: No such directory\n");
}

// A directory that the user may not enter: the system's own words.
TEST(CommandLineTest, ADirectoryThatCannotBeEnteredIsAUsageErrorToo) {
  if (::geteuid() != 0) SKIP_CASE("needs root, to run the program as nobody (setpriv)");
  ScratchDir dir;
  MakeDirectory(dir.PathOf("locked"));
  ASSERT_EQ(::chmod(dir.PathOf("locked").c_str(), 0700), 0);
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    const RedirectedRun run =
        RunRedirected(test_support::AsNobody({program.binary, "locked"}), dir.path(), kScript);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.errors, std::string(program.name) + ": locked: Permission denied\n");
    EXPECT_EQ(DirectoryBytes(dir.PathOf("locked")), DirectorySnapshot{});
  }
}

}  // namespace
