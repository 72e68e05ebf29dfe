#ifndef KAVRO_COMMON_CONSOLE_BACK_END_H_
#define KAVRO_COMMON_CONSOLE_BACK_END_H_

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/console/console_io.h"

// A back end as the program's run holds it (RunOn, common/program/): the
// screen and the keys of this process's standard streams, and the owner of
// what it took of them to show them (a terminal's modes and signals, a
// console's modes, nothing of redirected streams). Made, it holds them; a
// way out gives back what it holds, in the back end's own order, which no
// caller knows; destroyed, it gives back whatever it still holds.
class BackEnd {
 public:
  virtual ~BackEnd() = default;

  // What the back end found of the standard streams it was made for.
  struct Streams {
    // The answers come from elsewhere than a keyboard (a pipe, a file): the
    // console takes them as a script's.
    bool scripted = true;
    // Standard input and the screen are one terminal or console: the
    // failure report asks for a key.
    bool asksForKey = false;
    // How standard output takes the failure report.
    enum class Report {
      // A terminal's or a console's screen: the report as the system draws
      // it (CR LF), and on the row below it the cause (WriteUnderTheReport).
      kScreen,
      // Lines of text (a log, a pipe, nowhere): the report in the output's
      // own line ends.
      kLines,
      // The same file, pipe or socket as standard error (2>&1, a journal):
      // none, as standard error's one line, which holds the report, lands
      // there too, once.
      kLeftToStandardError,
    };
    Report report = Report::kLines;
    // Standard error is another place than the screen's terminal (a log,
    // a journal, a pipe): it gets the failure's one line
    // (FailureDiagnostic). With the report left to it, it always does.
    bool reportsOnStandardError = false;
    // Standard error is a file (a >> log, which no journal stamps): its
    // lines begin with the local date and time.
    bool datesErrorLines = false;
  };
  const Streams& streams() const { return streams_; }
  Display& display() { return *display_; }
  KeySource& keys() { return *keys_; }

  // The screen given back for good, for text that follows it on standard
  // output (the failure report): what was last presented shown, the cursor
  // where the model's stands, the terminal's own look; the keys are still
  // read (the report's key).
  virtual void ReleaseScreen() = 0;
  // Everything given back (the screen as above, then the modes and the
  // signals), for a line on standard error, which may be the same terminal,
  // and for the shell after the program. Later calls do nothing.
  virtual void Leave() = 0;
  // Streams::Report::kScreen, after the report: one row of text below it
  // (the cause of the failure, in the system's own characters, UTF-8 where
  // they are), shown as it is and ended.
  virtual void WriteUnderTheReport(std::string_view text) = 0;
  // After the failure report: the keys typed ahead dropped, then one key
  // press waited for (or the end of the keyboard), for at most `micros`
  // microseconds where that is given.
  virtual void WaitForAnyKey(std::optional<std::int64_t> /*micros*/) {}
  // After Leave: a line of the run's log that the screen kept for below it
  // (TextConsole::linesBelowTheScreen): code page 437 text, then text as it
  // is.
  virtual void WriteBelowTheScreen(std::string_view /*cp437*/, std::string_view /*asIs*/) {}

 protected:
  // A back end wires its seams, as it has made them, in its constructor.
  void Wire(const Streams& streams, Display& display, KeySource& keys) {
    streams_ = streams;
    display_ = &display;
    keys_ = &keys;
  }

 private:
  Streams streams_;
  Display* display_ = nullptr;
  KeySource* keys_ = nullptr;
};

#endif  // KAVRO_COMMON_CONSOLE_BACK_END_H_
