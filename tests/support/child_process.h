#ifndef KAVRO_TESTS_SUPPORT_CHILD_PROCESS_H_
#define KAVRO_TESTS_SUPPORT_CHILD_PROCESS_H_

// Work done in a forked child process, which hands back text: with fewer
// rights, under resource limits, in a mount namespace of its own; and a
// child that repeats a step while a test runs.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/console/program_exit.h"
#include "common/files/fatal_error.h"

namespace test_support {

// The result of work done in a child process.
struct ChildResult {
  bool exitedNormally = false;
  int status = -1;
  std::string text;  // what the work returned, or why it could not run
};

// Runs work in a forked child and hands back the text it returns. A
// ProgramExit that escapes is reported as "<exit>", a Failure as
// "<failure: MESSAGE>". The child ends with _exit, so none of the test
// framework's own exit handlers run twice.
inline ChildResult RunInChild(const std::function<std::string()>& work) {
  std::fflush(stdout);
  std::fflush(stderr);
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {false, -1, "pipe failed"};
  const pid_t pid = ::fork();
  if (pid < 0) return {false, -1, "fork failed"};
  if (pid == 0) {
    ::close(pipeFds[0]);
    std::string text;
    try {
      text = work();
    } catch (const ProgramExit&) {
      text = "<exit>";
    } catch (const Failure& failure) {
      text = "<failure: " + failure.message + ">";
    } catch (const std::exception& e) {
      text = std::string("<exception: ") + e.what() + ">";
    }
    std::string_view rest = text;
    while (!rest.empty()) {
      const ssize_t n = ::write(pipeFds[1], rest.data(), rest.size());
      if (n <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  ChildResult result;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exitedNormally = WIFEXITED(status);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Runs a step over and over, as fast as it can, in a child process while
// the object lives (another program changing a directory under the one
// tested); the step has run once when the constructor returns.
class RepeatingChild {
 public:
  explicit RepeatingChild(const std::function<void()>& step) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      step();
      (void)!::write(ready[1], "r", 1);
      for (;;) step();
    }
    ::close(ready[1]);
    char r;
    const bool started = pid_ > 0 && ::read(ready[0], &r, 1) == 1;
    ::close(ready[0]);
    if (!started) {
      Stop();
      throw std::runtime_error("the repeating child did not start");
    }
  }
  ~RepeatingChild() { Stop(); }
  RepeatingChild(const RepeatingChild&) = delete;
  RepeatingChild& operator=(const RepeatingChild&) = delete;

 private:
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  pid_t pid_ = -1;
};

}  // namespace test_support

#endif  // KAVRO_TESTS_SUPPORT_CHILD_PROCESS_H_
