#ifndef KAVRO_TESTS_SUPPORT_PROGRAM_RUN_H_
#define KAVRO_TESTS_SUPPORT_PROGRAM_RUN_H_

// The real programs run with their standard streams redirected (no
// terminal anywhere), as a BBS start-up script with a log or a sysop's
// shell line runs them: `printf 'a\nHello\nx\n' | KAVROCFG > log`, one at a
// time or several at once (the nodes of a board starting together), in
// the environment, under the limits and as the user a case asks for.
// (tests/support/pty_session.h runs them on a terminal.)
//
//   const RedirectedRun run = RunRedirected({KAVRO_BINARY}, dir.path(), "");
//   ASSERT_TRUE(run.finished);
//   EXPECT_EQ(run.exitCode, 0);

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// The test's environment with the given settings put in (NAME=value
// replaces NAME). COLUMNS and LINES are left out, so that programs ask the
// terminal for their size, and so are LD_PRELOAD and FAKETIME*, so that
// only a case that asks for a stopped clock gets one.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& settings);

// In a forked child: enters the directory (unless it is empty), gives
// SIGPIPE back its default (as a shell leaves it) and runs argv with env.
// Does not return.
[[noreturn]] void ExecProgram(const std::vector<std::string>& argv, const std::string& directory,
                              const std::vector<std::string>& env);

// How a program's standard streams are left to it by whoever starts it.
enum class Streams {
  kPiped,         // input from the given bytes (a pipe that then ends), output into a pipe that is read
  kOutputGone,    // output into a pipe that nobody reads any more
  kOutputClosed,  // standard output closed (`>&-`)
  kInputClosed,   // standard input closed (`<&-`)
  // Standard output and error one place, as `2>&1` leaves them (input as
  // kPiped; output holds what both got):
  kJoinedFile,    // a file that is appended to, as `>>log 2>&1`
  kJoinedPipe,    // one pipe, as `2>&1 | logger`
  kJoinedSocket,  // a Unix stream socket whose reading side is shut, as a systemd journal's
};

struct RedirectedRun {
  std::string output;  // all of standard output (and of standard error, joined to it)
  std::string errors;  // all of standard error, where it has a pipe of its own
  bool finished = false;
  int exitCode = -1;  // -1 when a signal ended it or it did not finish
  int termSignal = 0;
};

// Runs the program in `directory` with standard input from `input` and
// standard output into a pipe, as `streams` leaves them; env as for
// ChildEnvironment. A program that has not ended by the timeout is killed
// (finished stays false).
RedirectedRun RunRedirected(const std::vector<std::string>& argv, const std::string& directory,
                            std::string_view input,
                            std::chrono::milliseconds timeout = std::chrono::seconds(10),
                            const std::vector<std::string>& env = {}, Streams streams = Streams::kPiped);

// As RunRedirected with standard input empty, for a look at the program
// while it runs: each time it has written more, and every few milliseconds,
// `watch` gets its process id and all it has written so far, until it
// returns true; the run then goes on to its end.
using RunWatch = std::function<bool(pid_t pid, const std::string& output)>;
RedirectedRun RunRedirectedWatching(const std::vector<std::string>& argv, const std::string& directory,
                                    const RunWatch& watch,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Starts `count` runs of the program in `directory` at one moment (each
// waits at a gate until all are started), standard input empty, and waits
// for them all.
std::vector<RedirectedRun> RunRedirectedAtOnce(int count, const std::vector<std::string>& argv,
                                               const std::string& directory,
                                               std::chrono::milliseconds timeout = std::chrono::seconds(60));

// The command line that runs argv with at most `limit` open files.
std::vector<std::string> WithOpenFileLimit(int limit, std::vector<std::string> argv);
// Keeps every descriptor above standard error (say, one that the test
// runner handed down) from reaching the programs this process starts, so
// that a limit on open files leaves them exactly the handles counted.
void KeepDescriptorsFromChildren();

}  // namespace test_support

#endif  // KAVRO_TESTS_SUPPORT_PROGRAM_RUN_H_
