#include "common/terminal/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include "common/plain/fd_io.h"

namespace {

// Signals that end the program or make it repaint: held back while it
// works, taken while it waits.
constexpr int kEventSignals[] = {SIGHUP, SIGTERM, SIGQUIT, SIGINT, SIGWINCH, SIGTSTP, SIGCONT};
// Signals of a program gone wrong: the terminal is restored, then the
// signal takes its default course.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

constexpr std::size_t kEmergencyCapacity = 512;

// What the handlers use, and the session with them (there is only one);
// the handlers touch nothing else. Two buffers, so that a handler never
// reads one half rewritten.
struct SignalState {
  int fd = -1;
  termios saved{};
  volatile sig_atomic_t haveSaved = 0;  // the modes are the program's: saved must come back
  char emergency[2][kEmergencyCapacity];
  volatile sig_atomic_t emergencyLength[2] = {0, 0};
  volatile sig_atomic_t current = 0;
  volatile sig_atomic_t ending = 0;  // the signal that asks the program to end, or 0
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t stopAsked = 0;
  volatile sig_atomic_t continued = 0;
  struct sigaction previous[64];
};

SignalState g_state;

void RestoreFromHandler() {
  const int saved = errno;
  const int which = g_state.current;
  // A terminal that does not read must not keep the program from dying:
  // what does not fit now is dropped.
  const int flags = ::fcntl(g_state.fd, F_GETFL);
  if (flags != -1) ::fcntl(g_state.fd, F_SETFL, flags | O_NONBLOCK);
  WriteAll(g_state.fd, std::string_view(g_state.emergency[which],
                                        static_cast<std::size_t>(g_state.emergencyLength[which])));
  if (flags != -1) ::fcntl(g_state.fd, F_SETFL, flags);
  // Output was processed as it was written, so the modes can change now.
  if (g_state.haveSaved) ::tcsetattr(g_state.fd, TCSANOW, &g_state.saved);
  errno = saved;
}

void OnEventSignal(int signal) {
  switch (signal) {
    case SIGWINCH:
      g_state.resized = 1;
      break;
    case SIGTSTP:
      g_state.stopAsked = 1;
      break;
    case SIGCONT:
      g_state.continued = 1;
      break;
    default:
      if (!g_state.ending) g_state.ending = signal;
      break;
  }
}

// Installed with SA_RESETHAND and run with every signal held back: the
// signal raised again here comes through at the return, now with its
// default action (a fault that repeats meets that default as well).
void OnCrashSignal(int signal) {
  RestoreFromHandler();
  ::raise(signal);
}

// What is left until the deadline, none once it has passed.
timespec TimeLeft(std::chrono::steady_clock::time_point deadline) {
  const auto left =
      std::max(deadline - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration{});
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
  return {static_cast<time_t>(seconds.count()),
          static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count())};
}

}  // namespace

TerminalSession::TerminalSession(int fd, Keys keys) : fd_(fd), keys_(keys) {
  // Modes never changed need no restoring either.
  g_state.haveSaved = 0;
  g_state.fd = fd_;
  g_state.emergencyLength[0] = 0;
  g_state.emergencyLength[1] = 0;
  g_state.ending = 0;
  g_state.resized = 0;
  g_state.stopAsked = 0;
  g_state.continued = 0;

  sigset_t events;
  sigemptyset(&events);
  for (int s : kEventSignals) sigaddset(&events, s);
  ::sigprocmask(SIG_BLOCK, &events, &savedMask_);
  waitMask_ = savedMask_;
  for (int s : kEventSignals) sigdelset(&waitMask_, s);

  struct sigaction action {};
  action.sa_handler = OnEventSignal;
  sigfillset(&action.sa_mask);
  for (int s : kEventSignals) {
    ::sigaction(s, &action, &g_state.previous[s]);
    // A signal the program was started to ignore (nohup) stays ignored.
    if (g_state.previous[s].sa_handler == SIG_IGN && s != SIGWINCH && s != SIGCONT) {
      ::sigaction(s, &g_state.previous[s], nullptr);
    }
  }
  struct sigaction crash {};
  crash.sa_handler = OnCrashSignal;
  crash.sa_flags = SA_RESETHAND;
  sigfillset(&crash.sa_mask);
  for (int s : kCrashSignals) ::sigaction(s, &crash, &g_state.previous[s]);

  Take();
}

TerminalSession::~TerminalSession() { Leave(); }

bool TerminalSession::InForeground() const {
  const pid_t foreground = ::tcgetpgrp(fd_);
  return foreground <= 0 || foreground == ::getpgrp();
}

bool TerminalSession::Take() {
  if (!InForeground()) {
    // Continued in the background (`bg`) after a stop it could not see:
    // the modes are no longer the program's to set, nor to restore.
    held_ = false;
    g_state.haveSaved = 0;
    return false;
  }
  if (!held_) g_state.haveSaved = ::tcgetattr(fd_, &g_state.saved) == 0;
  held_ = true;
  // Whoever ran while the program was stopped (a shell) may have set its
  // own modes.
  EnterRawMode();
  return true;
}

void TerminalSession::GiveBack() {
  if (!held_) return;
  held_ = false;
  // From the background the change would stop the program; the shell that
  // has the terminal then sets its own modes anyway.
  if (g_state.haveSaved && InForeground()) ::tcsetattr(fd_, TCSANOW, &g_state.saved);
  g_state.haveSaved = 0;
}

bool TerminalSession::CanStop() const {
  return ::getpgrp() != ::getsid(0) && g_state.previous[SIGTSTP].sa_handler != SIG_IGN;
}

void TerminalSession::Stop(bool wholeGroup) {
  g_state.stopAsked = 0;
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  struct sigaction ours {};
  ::sigaction(SIGTSTP, &standard, &ours);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigaddset(&stop, SIGCONT);
  sigset_t before;
  ::sigprocmask(SIG_UNBLOCK, &stop, &before);
  // Stopped here until continued (in an orphaned process group, which no
  // one could continue, the signal does nothing).
  if (wholeGroup) {
    ::kill(0, SIGTSTP);
  } else {
    ::raise(SIGTSTP);
  }
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  ::sigaction(SIGTSTP, &ours, nullptr);
  g_state.continued = 0;  // the caller takes the terminal again now
}

TerminalSession::Event TerminalSession::WaitForForeground() {
  // With the signals let through a signal that asks the program to end
  // while it is stopped (a shell's kill sends SIGTERM and SIGCONT) ends the
  // wait.
  sigset_t held;
  ::sigprocmask(SIG_SETMASK, &waitMask_, &held);
  Event result = Event::kReadable;
  while (!g_state.ending && !InForeground()) {
    // A drain from the background stops the program with SIGTTOU until the
    // shell's fg continues it, and fails in an orphaned process group.
    if (::tcdrain(fd_) == 0) {
      if (InForeground()) break;
      result = Event::kHangUp;  // SIGTTOU is ignored: nothing stops the program
      break;
    }
    if (errno != EINTR) {
      result = Event::kHangUp;
      break;
    }
  }
  ::sigprocmask(SIG_SETMASK, &held, nullptr);
  if (const std::optional<Event> end = EndRequest()) return *end;
  // The caller takes the terminal now: the continue and any stop asked for
  // meanwhile are done with.
  g_state.continued = 0;
  g_state.stopAsked = 0;
  return result;
}

void TerminalSession::EnterRawMode() {
  if (!g_state.haveSaved) return;
  termios raw = g_state.saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  // Without output processing a line feed moves one row down and nothing
  // else, which the renderer counts on.
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  if (keys_ == Keys::kFromRedirectedInput) {
    // Nothing reads the keyboard, so Ctrl+C must come as a signal, and
    // the terminal's suspend key (Ctrl+Z) too where a shell could continue
    // the program; the other keys that send one stay mere bytes, as in raw
    // mode.
    raw.c_lflag |= ISIG;
    raw.c_cc[VQUIT] = _POSIX_VDISABLE;
    if (!CanStop()) raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  }
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(fd_, TCSANOW, &raw);
}

void TerminalSession::Write(std::string_view bytes) const {
  // A terminal that stops reading (a stalled connection) must not make the
  // program deaf to a termination signal: while a write waits, the held
  // signals come through, and one that asks the program to end abandons
  // the write. The program then ends at its next wait for a key.
  sigset_t held;
  ::sigprocmask(SIG_SETMASK, &waitMask_, &held);
  const sig_atomic_t endingBefore = g_state.ending;
  const char* data = bytes.data();
  std::size_t length = bytes.size();
  while (length > 0 && g_state.ending == endingBefore) {
    const ssize_t n = ::write(fd_, data, length);
    if (n < 0 && errno == EINTR) {
      if (g_state.ending) break;
      continue;
    }
    if (n <= 0) break;  // the terminal went away
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  ::sigprocmask(SIG_SETMASK, &held, nullptr);
}

void TerminalSession::SetEmergencyBytes(std::string_view bytes) {
  const int next = 1 - g_state.current;
  const std::size_t length = std::min(bytes.size(), kEmergencyCapacity);
  if (length > 0) std::memcpy(g_state.emergency[next], bytes.data(), length);
  g_state.emergencyLength[next] = static_cast<sig_atomic_t>(length);
  g_state.current = next;
}

bool TerminalSession::Size(int& rows, int& columns) const {
  winsize size{};
  if (::ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return false;
  rows = size.ws_row;
  columns = size.ws_col;
  return true;
}

std::optional<TerminalSession::Event> TerminalSession::EndRequest() const {
  if (!g_state.ending) {
    // A signal held while the program worked is let through now, so that
    // keys typed ahead of it are not worked through first.
    sigset_t pending;
    if (::sigpending(&pending) == 0 &&
        (sigismember(&pending, SIGHUP) == 1 || sigismember(&pending, SIGTERM) == 1 ||
         sigismember(&pending, SIGQUIT) == 1 || sigismember(&pending, SIGINT) == 1)) {
      sigset_t held;
      ::sigprocmask(SIG_SETMASK, &waitMask_, &held);
      ::sigprocmask(SIG_SETMASK, &held, nullptr);
    }
  }
  if (!g_state.ending) return std::nullopt;
  return g_state.ending == SIGINT ? Event::kInterrupt : Event::kHangUp;
}

TerminalSession::Event TerminalSession::Wait(int inputFd, int timeoutMillis) {
  return WaitFor(inputFd, timeoutMillis, false);
}

TerminalSession::Event TerminalSession::WaitForInput(int inputFd, int timeoutMillis) {
  return WaitFor(inputFd, timeoutMillis, true);
}

TerminalSession::Event TerminalSession::WaitFor(int inputFd, int timeoutMillis, bool inputOnly) {
  // A signal that interrupts the wait leaves its deadline where it was.
  std::chrono::steady_clock::time_point deadline;
  if (timeoutMillis >= 0)
    deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMillis);
  for (;;) {
    if (const std::optional<Event> end = EndRequest()) return *end;
    // Waiting for input only, the other events wait for the next Wait.
    if (!inputOnly) {
      if (g_state.stopAsked) {
        g_state.stopAsked = 0;
        return Event::kStop;
      }
      if (g_state.continued) {
        g_state.continued = 0;
        return Event::kContinued;
      }
      if (g_state.resized) {
        g_state.resized = 0;
        return Event::kResize;
      }
    }
    pollfd poll{inputFd, POLLIN, 0};
    timespec limit{};
    if (timeoutMillis >= 0) limit = TimeLeft(deadline);
    const int n = ::ppoll(&poll, 1, timeoutMillis < 0 ? nullptr : &limit, &waitMask_);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Event::kHangUp;
    }
    if (n == 0) return Event::kTimeout;
    // A hang-up with input still to read is read first; the read then
    // tells the end.
    return Event::kReadable;
  }
}

void TerminalSession::Leave() {
  if (left_) return;
  left_ = true;
  g_state.emergencyLength[0] = 0;
  g_state.emergencyLength[1] = 0;
  GiveBack();
  // Let a signal still held back come through to the handler that only
  // notes it: the program is ending anyway, with its files closed.
  ::sigprocmask(SIG_SETMASK, &waitMask_, nullptr);
  for (int s : kCrashSignals) ::sigaction(s, &g_state.previous[s], nullptr);
  for (int s : kEventSignals) ::sigaction(s, &g_state.previous[s], nullptr);
  ::sigprocmask(SIG_SETMASK, &savedMask_, nullptr);
}
