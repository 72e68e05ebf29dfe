/*
 * Runs a program for a test, either on a pseudo-terminal or with standard input and output on
 * pipes, and collects what it writes. PtySession forks the program onto the slave side; Pump moves
 * its bytes from the master into a raw log and a screen model, and the waiting methods pump before
 * they test their condition. The exit status comes from Reap, which the waits for exit and for
 * input call, so a test has to wait before it asks how the program ended. RunRedirected needs no
 * session: one loop feeds input, drains output and watches for the exit until a deadline.
 */
#include "tests/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The test's environment with the given settings put in (NAME=value
// replaces NAME); COLUMNS and LINES are dropped so that programs ask the
// terminal for its size.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& settings) {
  // Filtering applies to inherited entries alone, so a COLUMNS or LINES among the settings still
  // reaches the program.
  std::vector<std::string> env;
  auto nameOf = [](const std::string& s) { return s.substr(0, s.find('=')); };
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    const std::string name = nameOf(entry);
    if (name == "COLUMNS" || name == "LINES") continue;
    bool replaced = false;
    for (const std::string& s : settings) replaced = replaced || nameOf(s) == name;
    if (!replaced) env.push_back(entry);
  }
  for (const std::string& s : settings) env.push_back(s);
  return env;
}

[[noreturn]] void ExecChild(const std::vector<std::string>& argv, const std::string& directory,
                            const std::vector<std::string>& env);

// The part of a shell that runs a job in the background and waits for it.
[[noreturn]] void RunInBackground(const std::vector<std::string>& argv, const std::string& directory,
                                  const std::vector<std::string>& env) {
  // The job gets its own process group while the terminal's foreground group stays that of the
  // waiting parent, so a job that reads the terminal is stopped by SIGTTIN.
  const pid_t job = ::fork();
  if (job == 0) {
    ::setpgid(0, 0);
    ExecChild(argv, directory, env);
  }
  if (job < 0) ::_exit(126);
  ::setpgid(job, job);  // on both sides, as shells do, so that neither runs first unplaced
  int status = 0;
  while (::waitpid(job, &status, WUNTRACED) < 0) {
    if (errno != EINTR) ::_exit(126);
  }
  // WUNTRACED reports a stop as well as an end. The stopped job is killed and the stop becomes an
  // exit code: SIGTTIN, 21 on Linux, gives 128 + 21 = 149.
  if (WIFSTOPPED(status)) {
    ::kill(job, SIGKILL);
    ::_exit(128 + WSTOPSIG(status));
  }
  ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

// Returns to nobody: a failed chdir exits with 126 and a failed exec with 127. It leaves by _exit,
// so the forked copy runs none of the test's exit handlers and flushes none of its buffered
// output. An empty directory means staying in the current one.
[[noreturn]] void ExecChild(const std::vector<std::string>& argv, const std::string& directory,
                            const std::vector<std::string>& env) {
  if (!directory.empty() && ::chdir(directory.c_str()) != 0) ::_exit(126);
  // The pointers refer to the strings in argv and env, which outlive the exec call; both arrays
  // must end in a null pointer.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  ::execvpe(args[0], args.data(), envp.data());
  ::_exit(127);
}

// A program that ends before it read all its input must not end the test.
void IgnoreBrokenPipes() { ::signal(SIGPIPE, SIG_IGN); }

void SetNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Works for blocking and non-blocking descriptors: a full one is polled for up to 100 ms and tried
// again. Any other error, such as EPIPE once the reader has gone, drops the rest silently.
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
    : screen_(options.rows, options.columns) {
  IgnoreBrokenPipes();
  // Earlier screen content goes to the model alone, not into output_, which holds just what is
  // read from the terminal.
  screen_.Feed(options.shownBefore);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  // The size is set as the terminal is created, so the program finds it right from its first
  // query.
  if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);

  int inputPipe[2] = {-1, -1};
  // Close-on-exec keeps the write end out of the program; with a copy of its own it would never
  // see the end of its input. The dup2 copies on 0, 1 and 2 do not inherit the flag and survive
  // the exec.
  if (options.input && ::pipe2(inputPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");

  std::vector<std::string> settings = {"TERM=" + options.term, "LC_ALL=" + options.locale};
  settings.insert(settings.end(), options.env.begin(), options.env.end());
  const std::vector<std::string> env = ChildEnvironment(settings);

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  // The new session comes first, because only a session leader without a terminal can take the
  // slave as its controlling one. That makes Ctrl-C, job control and hang-up work as on a real
  // terminal.
  if (pid_ == 0) {
    ::setsid();
    ::ioctl(slave_, TIOCSCTTY, 0);
    ::dup2(options.input ? inputPipe[0] : slave_, 0);
    ::dup2(slave_, 1);
    ::dup2(slave_, 2);
    if (options.background) RunInBackground(argv, options.directory, env);
    ExecChild(argv, options.directory, env);
  }
  // Pump reads until nothing is left, so a blocking master would hang it there.
  SetNonBlocking(master_);
  if (options.input) {
    ::close(inputPipe[0]);
    WriteAll(inputPipe[1], *options.input);  // tests give small inputs, which the pipe holds
    // While the writer stays open, the program waits for more instead of seeing the end of input;
    // the destructor closes it.
    if (options.keepInputOpen) {
      inputWriter_ = inputPipe[1];
    } else {
      ::close(inputPipe[1]);
    }
  }
}

PtySession::~PtySession() {
  // Once reaped, the pid may belong to another process, hence the check of exited_ before the
  // kill.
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

// Drains whatever the master holds now without waiting; an empty terminal shows as EAGAIN and ends
// the loop. The log and the screen get the same bytes in the same order.
void PtySession::Pump() {
  if (master_ < 0) return;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    output_.append(buffer, static_cast<size_t>(n));
    screen_.Feed(std::string_view(buffer, static_cast<size_t>(n)));
  }
}

// Collects the status once and remembers it, since a second waitpid for the same child would fail.
bool PtySession::Reap() {
  if (exited_) return true;
  if (::waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
  return exited_;
}

// The condition is tested before the deadline, so even a zero timeout checks once. Pumping on each
// turn also keeps the program from blocking on a full terminal buffer.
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
  return WaitFor([&] { return Reap(); }, timeout);
}

// /proc/PID/syscall names the call and its arguments while it sleeps.
bool BlockedOnInput(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
  std::string line;
  if (!std::getline(file, line)) return false;
  std::istringstream fields(line);
  long number = -1;
  std::string a1, a2, a3;
  if (!(fields >> number >> a1 >> a2 >> a3)) return false;  // "running"
#ifdef SYS_poll
  // Only a wait without end counts: a poll timeout of -1 prints as all ones, a ppoll without limit
  // has a null timeout pointer, and a read must be on descriptor 0.
  if (number == SYS_poll) return a3 == "0xffffffffffffffff";
#endif
  if (number == SYS_ppoll) return a3 == "0x0";
  if (number == SYS_read) return a1 == "0x0";
  return false;
}

// A program that has exited never meets the condition, so the wait then runs to its timeout and
// returns false.
bool PtySession::WaitForInputWait(Millis timeout) {
  return WaitFor(
      [&] {
        if (Reap() || !BlockedOnInput(pid_)) return false;
        Pump();  // the program wrote all before it blocked; take the rest
        return true;
      },
      timeout);
}

// -1 stands for not yet reaped as well as for ended by a signal; termSignal tells the second case
// apart.
int PtySession::exitCode() const { return exited_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }

int PtySession::termSignal() const { return exited_ && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0; }

void PtySession::Resize(int rows, int columns) {
  Pump();  // what came before belongs to the old size
  screen_.Resize(rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ::ioctl(master_, TIOCSWINSZ, &size);
}

void PtySession::Signal(int signal) {
  if (!exited_) ::kill(pid_, signal);
}

// Both ends must close for the terminal to go away, and the last output is taken first. With
// master_ at -1, Pump and Send do nothing and WaitFor merely sleeps between its checks.
void PtySession::HangUp() {
  Pump();
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
  master_ = slave_ = -1;
}

// Asks stty about the slave, which the session keeps open itself, so the settings can be read even
// after the program has exited.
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
  // Ends when stty exits, because the parent has already closed its own copy of the write end.
  while ((n = ::read(out[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) text.append(buffer, static_cast<size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return text;
}

RedirectedRun RunRedirected(const std::vector<std::string>& argv, const std::string& directory,
                            std::string_view input, std::chrono::milliseconds timeout,
                            const std::vector<std::string>& env) {
  RedirectedRun run;
  IgnoreBrokenPipes();
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return run;
  const std::vector<std::string> childEnv = ChildEnvironment(env);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();  // no controlling terminal: nothing reaches the test's own
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ExecChild(argv, directory, childEnv);
  }
  ::close(in[0]);
  ::close(out[1]);
  // With both ends non-blocking, neither side can stall the loop: a blocking write of long input
  // could wait on a program that is itself waiting for its output to be read.
  SetNonBlocking(in[1]);
  SetNonBlocking(out[0]);
  int inFd = in[1];
  // Empty input closes the pipe at once, so the program reads end of file.
  if (input.empty()) {
    ::close(inFd);
    inFd = -1;
  }
  const auto deadline = Clock::now() + timeout;
  int status = 0;
  bool reaped = false;
  char buffer[4096];
  for (;;) {
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) run.output.append(buffer, static_cast<size_t>(n));
    // Zero means that no process holds the write end any more; -1 with EAGAIN just means nothing
    // to read yet.
    const bool outputEnded = n == 0;
    if (inFd >= 0) {
      const ssize_t w = ::write(inFd, input.data(), input.size());
      if (w > 0) input.remove_prefix(static_cast<size_t>(w));
      if (input.empty() || (w < 0 && errno != EAGAIN && errno != EINTR)) {
        ::close(inFd);
        inFd = -1;
      }
    }
    if (!reaped && ::waitpid(pid, &status, WNOHANG) == pid) reaped = true;
    // An exit alone is not enough, as output may still sit in the pipe; both signs are needed.
    if (reaped && outputEnded) break;
    if (Clock::now() >= deadline) break;
    pollfd p[2] = {{out[0], POLLIN, 0}, {inFd, POLLOUT, 0}};
    ::poll(p, inFd >= 0 ? 2 : 1, 5);
  }
  if (inFd >= 0) ::close(inFd);
  ::close(out[0]);
  // Past the deadline the program is killed, and the output so far is returned without finished
  // being set.
  if (!reaped) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return run;
  }
  run.finished = true;
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.termSignal = WTERMSIG(status);
  return run;
}
