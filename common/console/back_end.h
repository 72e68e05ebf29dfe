#ifndef KAVRO_COMMON_CONSOLE_BACK_END_H_
#define KAVRO_COMMON_CONSOLE_BACK_END_H_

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
    // Standard error is another file than the one that shows the screen (a
    // log, a journal, a pipe): it gets the failure report's one line too.
    bool reportsOnStandardError = false;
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
  // After the failure report: the keys typed ahead dropped, then one key
  // press waited for (or the end of the keyboard).
  virtual void WaitForAnyKey() {}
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
