#ifndef KAVRO_COMMON_TERMINAL_TERMINAL_SESSION_H_
#define KAVRO_COMMON_TERMINAL_TERMINAL_SESSION_H_

#include <signal.h>
#include <termios.h>

#include <optional>
#include <string_view>

// The terminal as the program holds it while it runs: raw mode (no echo,
// no line editing, no signals from keys, no output processing), and the
// way back to the modes it had, on every way out. A normal end restores
// them in Leave (or the destructor); a termination or crash signal
// restores them from its handler, after writing the bytes that give the
// terminal back its cursor and colours (SetEmergencyBytes).
//
// Job control: the modes are the program's only while it runs in the
// terminal's foreground. Started in the background (with &) it leaves them
// alone, since a change would stop it, until Take finds it in the
// foreground; a stop signal (SIGTSTP) gives them back before the program
// stops, and after a continue they are taken again.
//
// Hang-up, termination, quit, interrupt, resize, stop and continue signals
// are blocked while the program works and let through only while it waits
// for a key (Wait) or for the terminal to take its output (Write), so that
// they end it, stop it or repaint at a point where that is safe: files
// closed by the normal way out, nothing half written. Only one session
// exists at a time.
class TerminalSession {
 public:
  enum class Keys {
    kFromTerminal,  // raw mode: every key comes to the program as bytes
    // Standard input is redirected (answers piped in), the screen is the
    // terminal's: raw mode but for Ctrl+C, which the terminal still turns
    // into an interrupt signal.
    kFromRedirectedInput,
  };
  // fd: the terminal (standard output). Takes it into raw mode when the
  // program runs in the foreground.
  TerminalSession(int fd, Keys keys);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  int fd() const { return fd_; }
  Keys keys() const { return keys_; }

  // Writes all of bytes; a terminal that went away is not an error.
  void Write(std::string_view bytes) const;
  // What a signal handler writes before it restores the modes (at most a
  // few hundred bytes; longer is cut).
  void SetEmergencyBytes(std::string_view bytes);
  // The terminal's size; false when it does not tell.
  bool Size(int& rows, int& columns) const;

  enum class Event {
    kReadable,  // input is waiting on inputFd
    kTimeout,
    kResize,  // the window changed size
    // A stop signal came (SIGTSTP, as `kill -TSTP` sends): the caller gives
    // the terminal back, calls Stop and takes the terminal again.
    kStop,
    // The program was stopped and continued: the caller takes the terminal
    // again (Take) and paints anew.
    kContinued,
    kHangUp,     // the terminal went away, or a hang-up, termination or quit signal
    kInterrupt,  // an interrupt signal (Ctrl+C sent by another program)
  };
  // Waits for input on inputFd (-1: none, only for a signal or the time),
  // for a signal, or for timeoutMillis (-1: no limit). The only place where
  // the blocked signals come through.
  Event Wait(int inputFd, int timeoutMillis);
  // As Wait, but only for input, the time or the end: a resize, a stop or
  // a continue meanwhile is left for the next Wait to report.
  Event WaitForInput(int inputFd, int timeoutMillis);

  // Whether a signal has asked the program to end: kHangUp or kInterrupt,
  // nothing for none. Wait reports it too; this is for keys already read.
  std::optional<Event> EndRequest() const;

  // Whether the program's process group is the terminal's foreground one
  // (also when the terminal is not the program's controlling terminal,
  // where job control does not apply).
  bool InForeground() const;
  // Whether the terminal's modes are the program's now.
  bool held() const { return held_; }
  // In the foreground: the modes into raw mode; the ones found there are
  // those given back, unless the program held them already (a stop it
  // could not see, SIGSTOP, came between). In the background it lets go of
  // them: they are the foreground job's. Returns held().
  bool Take();
  // The modes back as they were before Take (the program is about to stop).
  void GiveBack();
  // Whether a shell with job control could continue the program once
  // stopped: it runs in a process group of its own, not the session
  // leader's (a shell without job control, or none), and was not started
  // with stop signals ignored.
  bool CanStop() const;
  // Stops the program as a stop signal's own action would; returns once it
  // is continued, or at once where nothing could continue it (an orphaned
  // process group), for the caller to take the terminal again. wholeGroup:
  // the whole process group stops, as when the terminal's suspend key
  // sends the signal (Ctrl+Z read as a key), so that a shell sees the job
  // stopped even where the program runs under a script of its job.
  void Stop(bool wholeGroup = false);
  // Stops the program, as a read of the terminal from the background would,
  // until it is in the foreground (the shell's fg). kReadable once there;
  // kHangUp or kInterrupt when a signal asks it to end meanwhile; kHangUp
  // too when nothing can bring it there (its shell has gone).
  Event WaitForForeground();

  // Modes back as they were, signals as they were. Later calls do nothing.
  void Leave();

 private:
  void EnterRawMode();
  Event WaitFor(int inputFd, int timeoutMillis, bool inputOnly);

  int fd_;
  Keys keys_;
  bool held_ = false;
  bool left_ = false;
  sigset_t savedMask_{};
  sigset_t waitMask_{};
};

#endif  // KAVRO_COMMON_TERMINAL_TERMINAL_SESSION_H_
