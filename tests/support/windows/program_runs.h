#ifndef KAVRO_TESTS_SUPPORT_WINDOWS_PROGRAM_RUNS_H_
#define KAVRO_TESTS_SUPPORT_WINDOWS_PROGRAM_RUNS_H_

// The real Windows programs run from a test with their standard streams
// redirected, as a start-up batch file with a log (`KAVRO > LOG.TXT`), a
// scheduler or a script's pipe runs them:
//
//   const WindowsRun run = RunRedirected(KAVRO_BINARY, dir.path(), "");
//   EXPECT_EQ(run.exitCode, 0u);
//
// (tests/support/windows/console_session.h runs them in a console.)

#include <chrono>
#include <string>
#include <string_view>

namespace test_support {

// The Windows name of a file that the build names by its path on the build
// machine: Wine's drive Z: is the root of the Linux file system.
std::wstring WindowsPath(std::string_view path);

// How the streams are left to the program by whoever starts it.
enum class Redirection {
  // input from the given bytes through a pipe that then ends, output and
  // error each into a pipe that is read
  kPipes,
  kNul,  // both on NUL, as a scheduler's task with no console has them
  // input from NUL, standard output and error into one log file, as
  // `KAVRO > LOG.TXT 2>&1` in a batch file (the log's bytes are the output)
  kOneLog,
  // as kPipes, with standard error a copy of standard output's pipe, as
  // `KAVRO 2>&1 | MORE` has it (the output holds both streams)
  kOnePipe,
  // input from a file that holds the given bytes, as `KAVROCFG <
  // ANSWERS.TXT` has it (the file is gone again after the run), output
  // and standard error into one pipe that is read, as kOnePipe
  kAnswersFile,
};

struct WindowsRun {
  std::string output;  // all of standard output (nothing with kNul)
  std::string errors;  // all of standard error, with kPipes (its own pipe then)
  bool finished = false;
  unsigned long exitCode = ~0ul;  // when it finished
};

// Runs the program in `directory`; one that has not ended by the timeout
// is ended (finished stays false).
WindowsRun RunRedirected(std::string_view program, const std::string& directory, std::string_view input,
                         Redirection redirection = Redirection::kPipes,
                         std::chrono::milliseconds timeout = std::chrono::seconds(20));
// The same with arguments, as one command line after the program's name
// (UTF-8 here, UTF-16 on the command line the program gets).
WindowsRun RunRedirectedWith(std::string_view program, std::string_view arguments,
                             const std::string& directory, std::string_view input,
                             Redirection redirection = Redirection::kPipes);

// A log that takes both streams of the runs appended to it, as a start-up
// batch file keeps one beside the game (`KAVRO >>KAVRO.LOG 2>&1`), here in
// the temporary directory, off the game's disk (a full one included): made
// holding `old`, removed when this goes.
class AppendedLog {
 public:
  explicit AppendedLog(std::string_view old = "");
  ~AppendedLog();
  AppendedLog(const AppendedLog&) = delete;
  AppendedLog& operator=(const AppendedLog&) = delete;

  // Runs the program by cmd as a batch file's line runs it, in
  // `directory`: "PROGRAM" ARGUMENTS >>"LOG" 2>&1, standard input from
  // the given bytes.
  WindowsRun Run(std::string_view program, std::string_view arguments, const std::string& directory,
                 std::string_view input = "") const;
  // All the log holds now.
  std::string Bytes() const;
  const std::string& old() const { return old_; }

 private:
  std::string path_;  // UTF-8, the Windows name
  std::string old_;
};

// A Windows name as UTF-8, as a test hands it on in arguments, and back.
std::string Utf8(std::wstring_view text);
std::wstring Utf16(std::string_view text);

}  // namespace test_support

#endif  // KAVRO_TESTS_SUPPORT_WINDOWS_PROGRAM_RUNS_H_
