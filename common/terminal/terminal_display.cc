#include "common/terminal/terminal_display.h"

TerminalDisplay::TerminalDisplay(TerminalOwner& owner, TerminalRenderer& renderer)
    : owner_(owner), renderer_(renderer) {}

void TerminalDisplay::Show() {
  if (!owner_.drawing()) return;
  // Asking costs less than a missed resize: the size is read before every
  // paint, so a change made while the program was busy is seen too.
  int rows = 0, columns = 0;
  if (owner_.session().Size(rows, columns)) renderer_.SetSize(rows, columns);
  owner_.FollowModes();
  std::string out = renderer_.Render(screen_, cursor_);
  if (!owner_.session().held()) out += renderer_.LookForOthers();
  owner_.Send(out);
}

void TerminalDisplay::Present(const Screen& screen, const CursorState& cursor) {
  // Until the program draws, the terminal keeps what it showed: a failure
  // before the first screen reports under the shell's last lines.
  if (!renderer_.rendered() && screen == Screen() && cursor == CursorState()) return;
  screen_ = screen;
  cursor_ = cursor;
  Show();
}

void TerminalDisplay::Refresh(bool repaintAll) {
  if (!renderer_.rendered()) return;
  if (repaintAll) renderer_.Invalidate();
  Show();
}

void TerminalDisplay::Beep() {
  if (owner_.drawing()) owner_.Send(renderer_.Bell());
}

void TerminalDisplay::StartTone(int frequency, std::int64_t micros) {
  if (owner_.drawing()) owner_.Send(renderer_.Tone(frequency, micros));
}

void TerminalDisplay::TakeTerminalBack() {
  switch (owner_.TakeBack()) {
    case TerminalOwner::Taken::kBackground:
      // In the background the shell may write anything meanwhile: the next
      // screen is painted whole.
      renderer_.Invalidate();
      return;
    case TerminalOwner::Taken::kReleased:
      return;
    case TerminalOwner::Taken::kTaken:
      renderer_.Invalidate();
      if (renderer_.rendered()) Show();
      return;
  }
}

void TerminalDisplay::StopHere(bool wholeGroup) {
  GiveTerminalBack();
  owner_.session().Stop(wholeGroup);
  TakeTerminalBack();
}
