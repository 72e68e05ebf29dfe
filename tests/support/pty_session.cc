#include "tests/support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/program_run.h"
#include "tests/support/system_calls.h"

namespace {

using test_support::ChildEnvironment;
using test_support::ExecProgram;

using Clock = std::chrono::steady_clock;

// The part of a shell that runs a job in the background and waits for it.
[[noreturn]] void RunInBackground(const std::vector<std::string>& argv, const std::string& directory,
                                  const std::vector<std::string>& env) {
  const pid_t job = ::fork();
  if (job == 0) {
    ::setpgid(0, 0);
    ExecProgram(argv, directory, env);
  }
  if (job < 0) ::_exit(126);
  ::setpgid(job, job);  // on both sides, as shells do, so that neither runs first unplaced
  int status = 0;
  // WUNTRACED makes a stopped job end the wait too: a background job that reads the terminal gets
  // SIGTTIN, 21 on Linux, and is reported as 128 + 21 = 149 instead of hanging here.
  while (::waitpid(job, &status, WUNTRACED) < 0) {
    if (errno != EINTR) ::_exit(126);
  }
  if (WIFSTOPPED(status)) {
    ::kill(job, SIGKILL);
    ::_exit(128 + WSTOPSIG(status));
  }
  ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

// A program that ends before it read all its input must not end the test.
void IgnoreBrokenPipes() { ::signal(SIGPIPE, SIG_IGN); }

void SetNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Copes with short writes by dropping what was taken and going round again. A full non-blocking
// descriptor is polled for up to 100 ms a try, with no overall limit; other errors silently give
// up the rest.
void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 100);
      continue;
    }
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

PtySession::PtySession(std::vector<std::string> argv, PtyOptions options)
    : screen_(options.rows, options.columns, options.answering) {
  IgnoreBrokenPipes();
  screen_.Feed(options.shownBefore);
  screen_.TakeAnswers();  // nobody asked yet
  cursorBefore_ = screen_.cursor();
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);

  int inputPipe[2] = {-1, -1};
  if (options.input && ::pipe2(inputPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");

  std::vector<std::string> settings = {"TERM=" + options.term, "LC_ALL=" + options.locale};
  settings.insert(settings.end(), options.env.begin(), options.env.end());
  const std::vector<std::string> env = ChildEnvironment(settings);

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::setsid();
    ::ioctl(slave_, TIOCSCTTY, 0);
    ::dup2(options.input ? inputPipe[0] : slave_, 0);
    ::dup2(slave_, 1);
    ::dup2(slave_, 2);
    if (options.background) RunInBackground(argv, options.directory, env);
    ExecProgram(argv, options.directory, env);
  }
  SetNonBlocking(master_);
  if (options.input) {
    ::close(inputPipe[0]);
    WriteAll(inputPipe[1], *options.input);  // tests give small inputs, which the pipe holds
    if (options.keepInputOpen) {
      inputWriter_ = inputPipe[1];
    } else {
      ::close(inputPipe[1]);
    }
  }
}

PtySession::~PtySession() {
  // Once the child is reaped its number may belong to another process, so it must not be
  // signalled.
  if (pid_ > 0 && !exited_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status_, 0);
  }
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
  if (inputWriter_ >= 0) ::close(inputWriter_);
}

void PtySession::Send(std::string_view bytes) {
  if (master_ >= 0) WriteAll(master_, bytes);
}

void PtySession::Pump() {
  if (master_ < 0) return;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    output_.append(buffer, static_cast<size_t>(n));
    screen_.Feed(std::string_view(buffer, static_cast<size_t>(n)));
    // The terminal answers what the program asked, as its input.
    if (const std::string answers = screen_.TakeAnswers(); !answers.empty()) WriteAll(master_, answers);
  }
}

void PtySession::ShownByAnother(std::string_view bytes) {
  Pump();
  screen_.Feed(
      "\x1b"
      "7" +
      std::string(bytes) +
      "\x1b"
      "8");
}

bool PtySession::Reap() {
  if (exited_) return true;
  if (::waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
  return exited_;
}

// Pumps before it tests and tests before it looks at the clock, so even a timeout of 0 gets one
// full check. After HangUp, poll has no descriptor and serves as a 5 ms sleep.
bool PtySession::WaitFor(const std::function<bool()>& done, Millis timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    Pump();
    if (done()) return true;
    const auto now = Clock::now();
    if (now >= deadline) return false;
    // Output wakes us at once; a step of 5 ms catches an exit or a
    // program that settles into waiting.
    pollfd p{master_, POLLIN, 0};
    ::poll(&p, master_ >= 0 ? 1 : 0, 5);
  }
}

bool PtySession::WaitForText(std::string_view utf8, Millis timeout) {
  return WaitFor([&] { return screen_.Contains(utf8); }, timeout);
}

bool PtySession::WaitUntil(const std::function<bool(const TerminalScreen&)>& done, Millis timeout) {
  return WaitFor([&] { return done(screen_); }, timeout);
}

bool PtySession::WaitForExit(Millis timeout) {
  // What the program wrote between the last look and its end (the modes
  // it gave back) is still to be taken. The kernel hands a terminal's
  // output on to the master side a moment later, so the exit can be seen
  // first: taken until none has come for a while (a second at most, for
  // another program that goes on writing there).
  return WaitFor(
      [&] {
        if (!Reap()) return false;
        for (int looks = 0; looks < 50; ++looks) {
          Pump();
          pollfd p{master_, POLLIN, 0};
          if (master_ < 0 || ::poll(&p, 1, 20) <= 0) break;
        }
        return true;
      },
      timeout);
}

// /proc/PID/syscall names the call and its arguments while it sleeps.
bool BlockedOnInput(pid_t pid, bool timedToo) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
  std::string line;
  if (!std::getline(file, line)) return false;
  std::istringstream fields(line);
  long number = -1;
  std::string a1, a2, a3;
  if (!(fields >> number >> a1 >> a2 >> a3)) return false;  // "running"
  if (number == test_support::kPollCall) return timedToo || a3 == "0xffffffffffffffff";
  if (number == test_support::kPpollCall) return timedToo || a3 == "0x0";
  if (number == test_support::kReadCall) return a1 == "0x0";
  return false;
}

bool PtySession::WaitForInputWait(Millis timeout) { return WaitForBlockedInput(false, timeout); }

bool PtySession::WaitForKeyWait(Millis timeout) { return WaitForBlockedInput(true, timeout); }

bool PtySession::WaitForBlockedInput(bool timedToo, Millis timeout) {
  return WaitFor(
      [&] {
        if (Reap() || !BlockedOnInput(pid_, timedToo)) return false;
        Pump();  // the program wrote all before it blocked; take the rest
        return true;
      },
      timeout);
}

int PtySession::exitCode() const { return exited_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }

int PtySession::termSignal() const { return exited_ && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0; }

void PtySession::Resize(int rows, int columns) {
  Pump();  // what came before belongs to the old size
  // The emulator changes first, so that what the program redraws on SIGWINCH is laid out at the
  // new size.
  screen_.Resize(rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ::ioctl(master_, TIOCSWINSZ, &size);
}

void PtySession::Signal(int signal) {
  if (!exited_) ::kill(pid_, signal);
}

void PtySession::HangUp() {
  Pump();
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
  master_ = slave_ = -1;
}

int PtySession::InputLeft() const {
  int bytes = 0;
  if (slave_ < 0 || ::ioctl(slave_, FIONREAD, &bytes) != 0) return -1;
  return bytes;
}

std::string PtySession::Stty() const {
  if (slave_ < 0) return "";
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return "";
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(slave_, 0);
    ::dup2(out[1], 1);
    ::execlp("stty", "stty", "-a", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  std::string text;
  char buffer[1024];
  ssize_t n;
  // Reads to the end before waiting for stty, which could otherwise block on a full pipe. The end
  // comes only because our own write end is closed above.
  while ((n = ::read(out[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) text.append(buffer, static_cast<size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return text;
}
