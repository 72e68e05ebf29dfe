#ifndef KAVRO_COMMON_TERMINAL_TERMINAL_DISPLAY_H_
#define KAVRO_COMMON_TERMINAL_TERMINAL_DISPLAY_H_

#include "common/console/console_io.h"
#include "common/terminal/terminal_owner.h"
#include "common/terminal/terminal_renderer.h"

// The console's screen on a real terminal: every Present renders the
// difference to what the terminal shows, at the terminal's present size,
// through the terminal's owner. While the program does not hold the
// terminal's modes (it runs in the background), others write there too and
// the program may be stopped at any write: each Present leaves the
// terminal's own colours and a visible cursor behind it.
class TerminalDisplay : public Display {
 public:
  TerminalDisplay(TerminalOwner& owner, TerminalRenderer& renderer);

  void Present(const Screen& screen, const CursorState& cursor) override;
  void Beep() override;
  void StartTone(int frequency, std::int64_t micros) override;
  void StopTone() override { renderer_.ToneStopped(); }

  // The last model shown again: after a resize, or painted anew from
  // nothing (Ctrl+L).
  void Refresh(bool repaintAll);
  // Before the program stops, or waits to be brought to the foreground: the
  // terminal as at the end, its modes given back (TerminalOwner::GiveBack).
  void GiveTerminalBack() { owner_.GiveBack(); }
  // After a continue, or once a program started in the background is in
  // the foreground: there, the terminal taken again (TerminalOwner::TakeBack)
  // and the whole screen painted anew, row 25 cleared. In the background
  // nothing is sent: the terminal is the shell's, and the next screen shown
  // there is painted whole.
  void TakeTerminalBack();
  // A stop signal or Ctrl+Z: the terminal given back, the program stopped
  // (the whole process group with `wholeGroup`: TerminalSession::Stop), and
  // once continued the terminal taken back.
  void StopHere(bool wholeGroup);

 private:
  void Show();

  TerminalOwner& owner_;
  TerminalRenderer& renderer_;
  Screen screen_;
  CursorState cursor_;
};

#endif  // KAVRO_COMMON_TERMINAL_TERMINAL_DISPLAY_H_
