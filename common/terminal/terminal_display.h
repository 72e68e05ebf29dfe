#ifndef KAVRO_COMMON_TERMINAL_TERMINAL_DISPLAY_H_
#define KAVRO_COMMON_TERMINAL_TERMINAL_DISPLAY_H_

#include "common/console/console_io.h"
#include "common/terminal/terminal_renderer.h"
#include "common/terminal/terminal_session.h"

// The console's screen on a real terminal: every Present renders the
// difference to what the terminal shows, at the terminal's present size.
class TerminalDisplay : public Display {
 public:
  TerminalDisplay(TerminalSession& session, TerminalRenderer& renderer);

  void Present(const Screen& screen, const CursorState& cursor) override;
  void Beep() override;
  void StartTone(int frequency) override;
  void StopTone() override {}

  // The last model shown again: after a resize, or painted anew from
  // nothing (Ctrl+L, after the program was stopped).
  void Refresh(bool repaintAll);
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
  // Bytes for the terminal, after which a crash must restore what they
  // changed (a bell changed for a tone, say).
  void Send(const std::string& bytes);

  TerminalSession& session_;
  TerminalRenderer& renderer_;
  Screen screen_;
  CursorState cursor_;
  bool released_ = false;
};

#endif  // KAVRO_COMMON_TERMINAL_TERMINAL_DISPLAY_H_
