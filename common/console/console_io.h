#ifndef KAVRO_COMMON_CONSOLE_CONSOLE_IO_H_
#define KAVRO_COMMON_CONSOLE_CONSOLE_IO_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/console/keys.h"
#include "common/console/screen.h"

// The seams between TextConsole and the machine. The console keeps its
// screen model; these carry it out to a terminal, bring keys in and tell
// the time, so that tests can drive the console without any of them.

class KeySource {
 public:
  virtual ~KeySource() = default;
  // Blocks until a key comes. Never returns kUnknown to mean "nothing yet".
  virtual KeyEvent NextKey() = 0;
  // Waits about micros microseconds without taking a key, but comes back
  // early when the program is to end: with kBreak for Ctrl+C (or an
  // interrupt signal), with kHangUp for a terminal gone or a hang-up or
  // termination signal. Nothing when the time has passed. Other keys
  // typed meanwhile stay for NextKey.
  virtual std::optional<KeyEvent> Delay(std::int64_t micros) = 0;
};

class Display {
 public:
  virtual ~Display() = default;
  // Brings what the user sees up to date with the model. Called whenever
  // the program is about to wait (for a key, a tone, a delay, the end).
  virtual void Present(const Screen& screen, const CursorState& cursor) = 0;
  // A refused key: one the line editor refuses, or a Key::kRefused, which
  // a key source hands on like any other key for the console to answer.
  virtual void Beep() = 0;
  // A tone starts sounding for the given time; it stops then, at StopTone or
  // when the next starts. (The console stops it when the time is up, for
  // displays that cannot stop it themselves.)
  virtual void StartTone(int frequency, std::int64_t micros) = 0;
  virtual void StopTone() = 0;
  // Whether a tone can be heard at all. Where none can (the screen goes out
  // as lines of text into a file or a pipe), the console neither starts
  // tones nor waits for them, so that a script's answers are not held up by
  // silence.
  virtual bool PlaysTones() const { return true; }

  // What a model alone does not tell, for a display that writes the screen
  // out as lines of text (redirected output). Any other display needs only
  // Present: by default a delay presents the screen, and the rest is
  // nothing.
  enum class Moment {
    // The text area was cleared: a new screen begins.
    kCleared,
    // The text area is about to scroll up by one row: the screen is the one
    // just before, whose row 1 is leaving it.
    kScrolling,
    // A typed answer has been taken (Enter): the screen shows it, the
    // cursor stands behind it. The next Present may find its rows cleared
    // already.
    kAnswerTaken,
    // The program is about to wait a while without taking keys (the
    // poster's wait for a lock): the screen goes out now, as at a wait for
    // an answer.
    kDelaying,
  };
  virtual void Notice(Moment moment, const Screen& screen, const CursorState& cursor) {
    if (moment == Moment::kDelaying) Present(screen, cursor);
  }
  // A line for a log kept of the run, not a part of the screen (the
  // poster's outcome): code page 437 text, then text already in the
  // output's own character set (a directory's name, as the system gives
  // it). A display that writes the screen out as lines of text writes it
  // behind the screen's last line when it finishes, and says so; a screen
  // never shows it (false).
  virtual bool WriteLogLine(std::string_view /*cp437*/, std::string_view /*asIs*/) { return false; }
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic time in microseconds.
  virtual std::int64_t NowMicros() = 0;
  // Returns at the given time, or at once when it has passed.
  virtual void SleepUntilMicros(std::int64_t when) = 0;
  // The local date and time to the second, as a line of a log is dated:
  // "2026-01-01 12:00:00".
  virtual std::string LocalDateAndTime() = 0;
};

#endif  // KAVRO_COMMON_CONSOLE_CONSOLE_IO_H_
