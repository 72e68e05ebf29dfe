#ifndef KAVRO_COMMON_TERMINAL_TERMINAL_SESSION_H_
#define KAVRO_COMMON_TERMINAL_TERMINAL_SESSION_H_

#include <signal.h>
#include <termios.h>

#include <string_view>

// The terminal as the program holds it while it runs: raw mode (no echo,
// no line editing, no signals from keys, no output processing), and the
// way back to the modes it had, on every way out. A normal end restores
// them in Leave (or the destructor); a termination or crash signal
// restores them from its handler, after writing the bytes that give the
// terminal back its cursor and colours (SetEmergencyBytes).
//
// Hang-up, termination, quit, interrupt, resize and continue signals are
// blocked while the program works and let through only while it waits for
// a key (Wait) or for the terminal to take its output (Write), so that
// they end it or repaint at a point where that is safe: files closed by
// the normal way out, nothing half written. Only one session exists at a
// time.
class TerminalSession {
 public:
  enum class Keys {
    kFromTerminal,  // raw mode: every key comes to the program as bytes
    // The keys come from elsewhere (answers piped in): raw mode but for
    // Ctrl+C, which the terminal still turns into an interrupt signal.
    kFromElsewhere,
    // The program runs in the background of the terminal's job control
    // (started with &): the modes stay as they are, since a change would
    // stop it, and keys come from elsewhere, or from the terminal in its
    // own line mode once the program is in the foreground.
    kInBackground,
  };
  // fd: the terminal (standard output). Takes it into raw mode.
  TerminalSession(int fd, Keys keys);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  int fd() const { return fd_; }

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
    kResize,     // the window changed size
    kContinued,  // the program was stopped and continued: modes set again
    kHangUp,     // the terminal went away, or a hang-up, termination or quit signal
    kInterrupt,  // an interrupt signal (Ctrl+C sent by another program)
  };
  // Waits for input on inputFd (-1: none, only for a signal or the time),
  // for a signal, or for timeoutMillis (-1: no limit). The only place where
  // the blocked signals come through.
  Event Wait(int inputFd, int timeoutMillis);

  // Whether a signal has asked the program to end: kHangUp, kInterrupt, or
  // kReadable for none. Wait reports it too; this is for keys already read.
  Event EndRequest() const;

  // Modes back as they were, signals as they were. Later calls do nothing.
  void Leave();

 private:
  void EnterRawMode();

  int fd_;
  Keys keys_;
  bool left_ = false;
  sigset_t savedMask_{};
  sigset_t waitMask_{};
};

#endif  // KAVRO_COMMON_TERMINAL_TERMINAL_SESSION_H_
