#ifndef KAVRO_COMMON_TERMINAL_TERMINAL_DISPLAY_H_
#define KAVRO_COMMON_TERMINAL_TERMINAL_DISPLAY_H_

#include <functional>
#include <utility>

#include "common/console/console_io.h"
#include "common/terminal/terminal_renderer.h"
#include "common/terminal/terminal_session.h"

// The console's screen on a real terminal: every Present renders the
// difference to what the terminal shows, at the terminal's present size.
// While the program does not hold the terminal's modes (it runs in the
// background), others write there too and the program may be stopped at
// any write: each Present leaves the terminal's own colours and a visible
// cursor behind it, and the start's sequences wait for the foreground.
class TerminalDisplay : public Display {
 public:
  TerminalDisplay(TerminalSession& session, TerminalRenderer& renderer);

  // How the terminal's own cursor is found out each time the program
  // takes the terminal (its answers to TerminalRenderer::CursorQueries),
  // where the program shows a cursor; without it the cursor's style and
  // colour are left as they are.
  void AskCursorWith(std::function<FoundCursor()> ask) { ask_ = std::move(ask); }
  // The start: in the foreground, the terminal asked and the start's
  // sequences sent; in the background they wait for TakeTerminalBack.
  void Begin();

  void Present(const Screen& screen, const CursorState& cursor) override;
  void Beep() override;
  void StartTone(int frequency, std::int64_t micros) override;
  void StopTone() override { renderer_.ToneStopped(); }

  // The last model shown again: after a resize, or painted anew from
  // nothing (Ctrl+L).
  void Refresh(bool repaintAll);
  // Before the program stops, or waits to be brought to the foreground: the
  // terminal as at the end (cursor below the last line, visible, its own
  // shape and colours), its modes given back. Nothing is sent when that
  // was done already and nothing has been sent since.
  void GiveTerminalBack();
  // After a continue, or once a program started in the background is in
  // the foreground: there, the modes taken again, the start's sequences
  // sent (again) and the whole screen painted anew, row 25 cleared. In the
  // background nothing is sent: the terminal is the shell's, and the next
  // screen shown there is painted whole.
  void TakeTerminalBack();
  // Before text goes to the terminal past the renderer (the failure
  // report): the cursor where the model's stands (on the next row when that
  // is past the end of its row), the terminal's own cursor shape and
  // colours. Nothing is rendered after this. endLine: as the renderer's
  // Finish.
  void Release(bool endLine = false);
  // At the end: as Release, unless that happened already; the typed line
  // is ended when a signal ends the program.
  void Finish();

 private:
  void Show();
  // The terminal is the program's now: what it answers, then the start's
  // sequences.
  void TakeTerminal();
  // The renderer's line feeds follow the modes: output processing is off
  // only while they are the program's.
  void FollowModes();
  // Bytes for the terminal, after which a crash must restore what they
  // changed (a bell changed for a tone, say).
  void Send(const std::string& bytes);

  TerminalSession& session_;
  TerminalRenderer& renderer_;
  std::function<FoundCursor()> ask_;
  Screen screen_;
  CursorState cursor_;
  bool released_ = false;
  // The terminal given back by GiveTerminalBack, nothing sent since.
  bool givenBack_ = false;
};

#endif  // KAVRO_COMMON_TERMINAL_TERMINAL_DISPLAY_H_
