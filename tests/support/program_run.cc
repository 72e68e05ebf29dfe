#include "tests/support/program_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

extern char** environ;

namespace test_support {

namespace {

using Clock = std::chrono::steady_clock;

void SetNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// The -1 makes a second close harmless and tells Finish that the stream is done.
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// One program started, with the test's ends of its pipes.
struct Child {
  pid_t pid = -1;
  int in = -1;          // to its standard input; -1 once that has ended
  int out = -1;         // from its standard output; -1 once that has ended
  int err = -1;         // from its standard error; -1 once that has ended
  int joinedFile = -1;  // Streams::kJoinedFile: the file both streams append to
  // What is still to be written. It is a view, so the caller's text must outlive Finish.
  std::string_view input;
  bool reaped = false;
  int status = 0;
  RedirectedRun run;
};

// The file that both streams of a kJoinedFile run append to: unnamed, in
// the temporary directory, read back once the run is over.
int JoinedFile() {
  const char* tmp = std::getenv("TMPDIR");
  const std::string directory = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  const int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  // As `>>` opens it.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_APPEND);
  return fd;
}

// The output's two ends for the streams: a pipe, or for kJoinedSocket a
// connected pair of Unix stream sockets.
bool OutputEnds(Streams streams, int ends[2]) {
  if (streams != Streams::kJoinedSocket) return ::pipe2(ends, O_CLOEXEC) == 0;
  return ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0;
}

bool Joined(Streams streams) {
  return streams == Streams::kJoinedFile || streams == Streams::kJoinedPipe ||
         streams == Streams::kJoinedSocket;
}

// Forks the program. With a gate, the child waits until every end of it
// that can write has closed.
Child Start(const std::vector<std::string>& argv, const std::string& directory, std::string_view input,
            const std::vector<std::string>& env, Streams streams, const int* gate = nullptr) {
  Child child;
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return child;
  if (!OutputEnds(streams, out)) {
    ::close(in[0]);
    ::close(in[1]);
    return child;
  }
  if (::pipe2(err, O_CLOEXEC) != 0) {
    for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
    return child;
  }
  if (streams == Streams::kOutputGone) CloseFd(out[0]);
  if (streams == Streams::kJoinedFile) {
    child.joinedFile = JoinedFile();
    if (child.joinedFile < 0) {
      for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
      return child;
    }
    ::dup2(child.joinedFile, out[1]);  // the child's both streams: the file
    ::fcntl(out[1], F_SETFD, FD_CLOEXEC);
    CloseFd(out[0]);
  }
  child.pid = ::fork();
  if (child.pid == 0) {
    if (gate != nullptr) {
      ::close(gate[1]);
      char byte;
      while (::read(gate[0], &byte, 1) < 0 && errno == EINTR) {
      }
    }
    ::setsid();  // no controlling terminal: nothing reaches the test's own
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(Joined(streams) ? out[1] : err[1], STDERR_FILENO);
    // A journal reads the service's stream, and never writes to it.
    if (streams == Streams::kJoinedSocket) ::shutdown(STDOUT_FILENO, SHUT_RD);
    if (streams == Streams::kInputClosed) ::close(STDIN_FILENO);
    if (streams == Streams::kOutputClosed) ::close(STDOUT_FILENO);
    ExecProgram(argv, directory, env);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  child.in = in[1];
  child.out = out[0];
  child.err = err[0];
  if (Joined(streams)) CloseFd(child.err);
  child.input = input;
  if (child.pid < 0) {
    CloseFd(child.in);
    CloseFd(child.out);
    CloseFd(child.err);
    return child;
  }
  SetNonBlocking(child.in);
  if (child.out >= 0) SetNonBlocking(child.out);
  if (child.err >= 0) SetNonBlocking(child.err);
  if (input.empty()) CloseFd(child.in);
  return child;
}

// Feeds each child its input and takes its output until all have ended
// and closed their output, or the deadline has passed; kills the rest.
// The first child is shown to `watch` until it returns true.
void Finish(std::vector<Child>& children, Clock::time_point deadline, const RunWatch* watch = nullptr) {
  bool watched = watch == nullptr;
  for (;;) {
    bool all = true;
    std::vector<pollfd> waits;
    for (Child& c : children) {
      if (c.pid < 0) continue;
      char buffer[4096];
      ssize_t n;
      while ((n = ::read(c.out, buffer, sizeof buffer)) > 0)
        c.run.output.append(buffer, static_cast<size_t>(n));
      if (n == 0) CloseFd(c.out);
      while (c.err >= 0 && (n = ::read(c.err, buffer, sizeof buffer)) > 0)
        c.run.errors.append(buffer, static_cast<size_t>(n));
      if (n == 0) CloseFd(c.err);
      // Before the child is reaped, while its process id is still its own.
      if (!watched && &c == &children[0] && !c.reaped) watched = (*watch)(c.pid, c.run.output);
      if (c.in >= 0) {
        const ssize_t w = ::write(c.in, c.input.data(), c.input.size());
        if (w > 0) c.input.remove_prefix(static_cast<size_t>(w));
        if (c.input.empty() || (w < 0 && errno != EAGAIN && errno != EINTR)) CloseFd(c.in);
      }
      if (!c.reaped && ::waitpid(c.pid, &c.status, WNOHANG) == c.pid) c.reaped = true;
      if (!c.reaped || c.out >= 0 || c.err >= 0) all = false;
      if (c.out >= 0) waits.push_back({c.out, POLLIN, 0});
      if (c.err >= 0) waits.push_back({c.err, POLLIN, 0});
      if (c.in >= 0) waits.push_back({c.in, POLLOUT, 0});
    }
    if (all || Clock::now() >= deadline) break;
    ::poll(waits.data(), waits.size(), 5);
  }
  for (Child& c : children) {
    CloseFd(c.in);
    CloseFd(c.out);
    CloseFd(c.err);
    if (c.joinedFile >= 0) {
      char buffer[4096];
      ssize_t n;
      for (off_t at = 0; (n = ::pread(c.joinedFile, buffer, sizeof buffer, at)) > 0; at += n)
        c.run.output.append(buffer, static_cast<size_t>(n));
      CloseFd(c.joinedFile);
    }
    if (c.pid < 0) continue;
    if (!c.reaped) {
      ::kill(c.pid, SIGKILL);
      ::waitpid(c.pid, &c.status, 0);
      continue;
    }
    c.run.finished = true;
    if (WIFEXITED(c.status)) c.run.exitCode = WEXITSTATUS(c.status);
    if (WIFSIGNALED(c.status)) c.run.termSignal = WTERMSIG(c.status);
  }
}

// A program that ends before it read all its input must not end the test.
void IgnoreBrokenPipes() { ::signal(SIGPIPE, SIG_IGN); }

}  // namespace

// Settings win over inherited entries: "TERM=dumb" drops an inherited "TERM=xterm" instead of
// standing beside it. The names dropped below are kept from the test's own environment only; a
// setting can still supply them.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& settings) {
  std::vector<std::string> env;
  auto nameOf = [](const std::string& s) { return s.substr(0, s.find('=')); };
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    const std::string name = nameOf(entry);
    if (name == "COLUMNS" || name == "LINES" || name == "LD_PRELOAD" || name.starts_with("FAKETIME"))
      continue;
    bool replaced = false;
    for (const std::string& s : settings) replaced = replaced || nameOf(s) == name;
    if (!replaced) env.push_back(entry);
  }
  for (const std::string& s : settings) env.push_back(s);
  return env;
}

// Call this only in a forked child, as it never returns: it exits with 126 when the directory
// cannot be entered and 127 when the exec fails. An ignored signal stays ignored across exec, so
// SIGPIPE is set back to its default first.
void ExecProgram(const std::vector<std::string>& argv, const std::string& directory,
                 const std::vector<std::string>& env) {
  if (!directory.empty() && ::chdir(directory.c_str()) != 0) ::_exit(126);
  ::signal(SIGPIPE, SIG_DFL);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  ::execvpe(args[0], args.data(), envp.data());
  ::_exit(127);
}

RedirectedRun RunRedirected(const std::vector<std::string>& argv, const std::string& directory,
                            std::string_view input, std::chrono::milliseconds timeout,
                            const std::vector<std::string>& env, Streams streams) {
  IgnoreBrokenPipes();
  std::vector<Child> children;
  children.push_back(Start(argv, directory, input, ChildEnvironment(env), streams));
  Finish(children, Clock::now() + timeout);
  return children[0].run;
}

RedirectedRun RunRedirectedWatching(const std::vector<std::string>& argv, const std::string& directory,
                                    const RunWatch& watch, std::chrono::milliseconds timeout) {
  IgnoreBrokenPipes();
  std::vector<Child> children;
  children.push_back(Start(argv, directory, "", ChildEnvironment({}), Streams::kPiped));
  Finish(children, Clock::now() + timeout, &watch);
  return children[0].run;
}

// All children are forked before the gate opens, so the time taken by forking does not spread out
// their starts. Results come in starting order; without a gate pipe the list is empty.
std::vector<RedirectedRun> RunRedirectedAtOnce(int count, const std::vector<std::string>& argv,
                                               const std::string& directory,
                                               std::chrono::milliseconds timeout) {
  IgnoreBrokenPipes();
  const std::vector<std::string> env = ChildEnvironment({});
  int gate[2];
  if (::pipe2(gate, O_CLOEXEC) != 0) return {};
  std::vector<Child> children;
  for (int i = 0; i < count; ++i) children.push_back(Start(argv, directory, "", env, Streams::kPiped, gate));
  ::close(gate[0]);
  ::close(gate[1]);  // the gate opens
  Finish(children, Clock::now() + timeout);
  std::vector<RedirectedRun> runs;
  for (const Child& c : children) runs.push_back(c.run);
  return runs;
}

std::vector<std::string> WithOpenFileLimit(int limit, std::vector<std::string> argv) {
  // Soft and hard limit are set alike, so an unprivileged program cannot raise its own limit
  // again.
  const std::string both = std::to_string(limit);
  std::vector<std::string> command = {"prlimit", "--nofile=" + both + ":" + both, "--"};
  command.insert(command.end(), argv.begin(), argv.end());
  return command;
}

void KeepDescriptorsFromChildren() {
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return;
  // Collected first and marked after the listing is closed. The listing's own descriptor is among
  // them, and the fcntl calls on it then simply fail.
  std::vector<int> fds;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] != '.') fds.push_back(std::atoi(entry->d_name));
  }
  ::closedir(dir);
  for (int fd : fds) {
    if (fd > STDERR_FILENO) ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
  }
}

}  // namespace test_support
