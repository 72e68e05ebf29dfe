#ifndef KAVRO_COMMON_WINDOWS_CONSOLE_CONSOLE_SESSION_H_
#define KAVRO_COMMON_WINDOWS_CONSOLE_CONSOLE_SESSION_H_

#include <windows.h>

#include <cstdint>

// The console as the program holds it while it runs, and the way back to
// how it was on every way out. At the start it notes the input and output
// modes, the cursor's size and visibility, the text attributes and both
// code pages; Leave (or the destructor) puts them back, and so do the
// handlers of a crash (an unhandled exception, std::terminate).
//
// The console's control events come on a thread of the system's; the
// handler only signals events that the program's waits also wait on:
// - Ctrl+C and Ctrl+Break: the Break event ("*Break*" and the end);
// - the window closed, the user logging off, the system shutting down:
//   the hang-up event, and the handler holds the process (Windows ends it
//   when the handler returns) until the program has gone its normal way
//   out, files closed and the console given back, or until just short of
//   the time Windows gives (5 seconds). Nothing is left half written.
//
// Only one session exists at a time.
class ConsoleSession {
 public:
  enum class Input {
    kKeys,       // standard input is the console too: its keys, one by one, nothing echoed
    kElsewhere,  // answers come from elsewhere (a pipe, a file); the console's input is left alone
  };
  // output: the console's screen buffer (standard output).
  ConsoleSession(HANDLE output, HANDLE input, Input mode);
  ~ConsoleSession();
  ConsoleSession(const ConsoleSession&) = delete;
  ConsoleSession& operator=(const ConsoleSession&) = delete;

  HANDLE output() const { return output_; }
  HANDLE input() const { return input_; }
  Input inputMode() const { return mode_; }
  // Where the screen's row 1, column 1 lies in the buffer: the window's
  // top-left corner at the start.
  COORD origin() const { return origin_; }
  // The buffer's size, as now.
  COORD Size() const;

  // Manual-reset events, signalled from the control handler.
  HANDLE breakEvent() const { return breakEvent_; }
  HANDLE hangUpEvent() const { return hangUpEvent_; }

  // The cursor and text attributes as they were found, for the text that
  // follows the screen (the failure report, the shell's prompt).
  void RestoreCursorAndColors() const;

  // Everything back as it was found; the control handler may let the
  // process end now. Later calls do nothing.
  void Leave();

  // What the control handler does with each event, for tests: true when
  // it handled the event (all but unknown ones). Holds on the ways out
  // that end the process, as described above.
  static BOOL WINAPI OnControl(DWORD event);
  // How long the handler holds the process at most, in milliseconds.
  static constexpr DWORD kHoldMillis = 4500;

 private:
  HANDLE output_;
  HANDLE input_;
  Input mode_;
  COORD origin_{};
  bool left_ = false;
  HANDLE breakEvent_;
  HANDLE hangUpEvent_;
  HANDLE finished_;
};

#endif  // KAVRO_COMMON_WINDOWS_CONSOLE_CONSOLE_SESSION_H_
