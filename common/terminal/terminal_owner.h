#ifndef KAVRO_COMMON_TERMINAL_TERMINAL_OWNER_H_
#define KAVRO_COMMON_TERMINAL_TERMINAL_OWNER_H_

#include <functional>
#include <string>
#include <utility>

#include "common/terminal/terminal_renderer.h"
#include "common/terminal/terminal_session.h"

// The one owner of the terminal (kakoune's way). Made, it takes the
// terminal (TerminalSession: the signals held, raw mode in the foreground);
// Begin sends the start's sequences. On every way out it gives back all
// that the program changed, always in this order:
//   1. the look: the cursor where the last screen's stands (below it at the
//      end), visible, of the terminal's own shape and colour, the
//      terminal's own colours, bell and Alt key mode (TerminalRenderer's
//      Finish), sent while output processing is still off;
//   2. the modes: raw mode undone;
//   3. the signals: their handlers and mask as they were.
// A normal end, a hang-up or termination signal and a refused answer
// (Leave) give back all three; the failure report gives back the look
// first (ReleaseLook) and keeps the modes for its key; a stop gives back 1
// and 2 (GiveBack) and takes both again once continued (TakeBack); a crash
// or termination signal's handler does 1 and 2 itself, from the bytes that
// Send arms after every write (TerminalRenderer::EmergencyFinish), as the
// modes it saved. Only one exists at a time.
class TerminalOwner {
 public:
  // fd: the terminal (standard output); keys: as TerminalSession's.
  TerminalOwner(int fd, TerminalSession::Keys keys, TerminalRenderer& renderer);
  ~TerminalOwner() { Leave(); }
  TerminalOwner(const TerminalOwner&) = delete;
  TerminalOwner& operator=(const TerminalOwner&) = delete;

  TerminalSession& session() { return session_; }

  // How the terminal's own cursor is found out each time the program
  // takes the terminal (its answers to CursorQuery's questions),
  // where the program shows a cursor; without it the cursor's style and
  // colour are left as they are.
  void AskCursorWith(std::function<FoundCursor()> ask) { ask_ = std::move(ask); }
  // The start: in the foreground, the terminal asked and the start's
  // sequences sent; in the background they wait for TakeBack.
  void Begin();

  // The screen is the program's to draw on: its look not yet given back
  // for good.
  bool drawing() const { return !released_; }
  // The renderer's line feeds follow the modes: output processing is off
  // only while they are the program's.
  void FollowModes();
  // Bytes of the screen for the terminal, after which a crash must restore
  // what they changed (a bell changed for a tone, say).
  void Send(const std::string& bytes);

  // Step 1 for good, before text goes to the terminal past the renderer
  // (the failure report): nothing is drawn after it. endLine: as
  // TerminalRenderer::Finish.
  void ReleaseLook(bool endLine = false);
  // Steps 1 and 2, until TakeBack: before the program stops, or waits to
  // be brought to the foreground. The look is sent only when something was
  // sent since it last was.
  void GiveBack();
  // After a continue, or once a program started in the background is in
  // the foreground: there, the modes taken again and, unless the look was
  // given back for good, the start's sequences sent (again).
  enum class Taken {
    kBackground,  // the terminal is the shell's: nothing taken, nothing sent
    kReleased,    // the modes taken, the screen given back for good
    kTaken,       // the modes and the look the program's again
  };
  Taken TakeBack();
  // Steps 1 (the typed line ended when a hang-up, termination or quit
  // signal ends the program), 2 and 3. Later calls do nothing.
  void Leave();

 private:
  // The terminal is the program's now: what it answers, then the start's
  // sequences.
  void TakeLook();
  void SendLook(bool endLine);

  TerminalSession session_;
  TerminalRenderer& renderer_;
  std::function<FoundCursor()> ask_;
  bool released_ = false;
  // The look given back by GiveBack, nothing sent since.
  bool givenBack_ = false;
};

#endif  // KAVRO_COMMON_TERMINAL_TERMINAL_OWNER_H_
