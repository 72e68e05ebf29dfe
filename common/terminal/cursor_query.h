#ifndef KAVRO_COMMON_TERMINAL_CURSOR_QUERY_H_
#define KAVRO_COMMON_TERMINAL_CURSOR_QUERY_H_

#include <string>

#include "common/plain/key_decoder.h"
#include "common/terminal/terminal_modes.h"
#include "common/terminal/terminal_renderer.h"

// The program's one question to the terminal: how the terminal's own cursor
// looks (its style and its colour), so that the program's cursor can be
// changed only where it can be given back as it was (TerminalModes). It is
// asked each time the program takes the terminal (TerminalOwner), by the
// keys, among which the answers come (TerminalKeys::AskCursor); all that is
// known of the question and its answers is here.
class CursorQuery {
 public:
  // Whether to ask at all: only where the program shows a cursor, and only
  // the keyboard's terminal, whose answers come among the keys (answers
  // piped in leave the cursor as it is); not the Linux console, which would
  // show the questions' text.
  static bool Wanted(bool showsCursor, bool keyboard, const TerminalTraits& traits);
  // The questions: the style (DECRQSS for DECSCUSR), the colour (OSC 12 ?),
  // then the primary device attributes (DA1), which every terminal of the
  // VT100 line answers, in order, so that their answer ends the wait for the
  // others.
  static std::string Questions();
  // How long the answers are waited for at most: a terminal may answer
  // nothing.
  static constexpr int kAnswerWaitMillis = 500;

  // A round of answers begins: what was answered before is forgotten.
  void Begin();
  // An answer of the terminal, as the key decoder took it apart from the
  // keys: taken while the round is open; one that comes later is dropped,
  // as the program has gone on without it.
  void Take(const TerminalAnswer& answer);
  // Until the device attributes come.
  bool open() const { return open_; }
  // The round ends, the device attributes come or not: what was answered
  // counts.
  FoundCursor End();

 private:
  bool open_ = false;
  FoundCursor answered_;
};

#endif  // KAVRO_COMMON_TERMINAL_CURSOR_QUERY_H_
