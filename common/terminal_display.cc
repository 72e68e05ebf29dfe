#include "common/terminal_display.h"

TerminalDisplay::TerminalDisplay(TerminalSession& session, TerminalRenderer& renderer)
    : session_(session), renderer_(renderer) {
  session_.Write(renderer_.Start());
  session_.SetEmergencyBytes(renderer_.EmergencyFinish());
}

void TerminalDisplay::Show() {
  if (released_) return;
  // Asking costs less than a missed resize: the size is read before every
  // paint, so a change made while the program was busy is seen too.
  int rows = 0, columns = 0;
  if (session_.Size(rows, columns)) renderer_.SetSize(rows, columns);
  session_.Write(renderer_.Render(screen_, cursor_));
  session_.SetEmergencyBytes(renderer_.EmergencyFinish());
  shownOnce_ = true;
}

void TerminalDisplay::Present(const Screen& screen, const CursorState& cursor) {
  // Until the program draws, the terminal keeps what it showed: a failure
  // before the first screen reports under the shell's last lines.
  if (!shownOnce_ && screen == Screen() && cursor == CursorState()) return;
  screen_ = screen;
  cursor_ = cursor;
  Show();
}

void TerminalDisplay::Refresh(bool repaintAll) {
  if (!shownOnce_) return;
  if (repaintAll) renderer_.Invalidate();
  Show();
}

// A bell changed for a tone (or set back) changes what a crash must restore.
void TerminalDisplay::Beep() {
  if (released_) return;
  session_.Write(renderer_.Bell());
  session_.SetEmergencyBytes(renderer_.EmergencyFinish());
}

void TerminalDisplay::StartTone(int frequency) {
  if (released_) return;
  session_.Write(renderer_.Tone(frequency));
  session_.SetEmergencyBytes(renderer_.EmergencyFinish());
}

void TerminalDisplay::Release(bool endLine) {
  if (released_) return;
  released_ = true;
  session_.Write(renderer_.Finish(cursor_, shownOnce_, endLine));
  session_.SetEmergencyBytes({});
}

// A hang-up, termination or quit signal ends the program wherever it was,
// maybe in the middle of a typed line.
void TerminalDisplay::Finish() { Release(session_.EndRequest() == TerminalSession::Event::kHangUp); }
