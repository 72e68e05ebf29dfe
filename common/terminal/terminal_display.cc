#include "common/terminal/terminal_display.h"

TerminalDisplay::TerminalDisplay(TerminalSession& session, TerminalRenderer& renderer)
    : session_(session), renderer_(renderer) {}

void TerminalDisplay::Begin() {
  // Started in the background, the terminal is the shell's: the start's
  // sequences (a hidden cursor, its colour) wait until TakeTerminalBack takes it.
  if (session_.held()) TakeTerminal();
}

void TerminalDisplay::TakeTerminal() {
  if (ask_) renderer_.SetFoundCursor(ask_());
  Send(renderer_.Start());
}

void TerminalDisplay::FollowModes() { renderer_.SetLineFeedMoves(session_.held()); }

void TerminalDisplay::Show() {
  if (released_) return;
  // Asking costs less than a missed resize: the size is read before every
  // paint, so a change made while the program was busy is seen too.
  int rows = 0, columns = 0;
  if (session_.Size(rows, columns)) renderer_.SetSize(rows, columns);
  FollowModes();
  std::string out = renderer_.Render(screen_, cursor_);
  if (!session_.held()) out += renderer_.LookForOthers();
  Send(out);
}

void TerminalDisplay::Send(const std::string& bytes) {
  givenBack_ = false;
  session_.Write(bytes);
  session_.SetEmergencyBytes(renderer_.EmergencyFinish());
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
  if (!released_) Send(renderer_.Bell());
}

void TerminalDisplay::StartTone(int frequency, std::int64_t micros) {
  if (!released_) Send(renderer_.Tone(frequency, micros));
}

void TerminalDisplay::Release(bool endLine) {
  if (released_) return;
  released_ = true;
  FollowModes();
  session_.Write(renderer_.Finish(cursor_, endLine));
  session_.SetEmergencyBytes({});
}

void TerminalDisplay::GiveTerminalBack() {
  // Once given back, the terminal is the shell's: the program, continued
  // in the background and about to stop again, writes nothing there.
  if (!released_ && !givenBack_) {
    FollowModes();
    session_.Write(renderer_.Finish(cursor_, true));
    session_.SetEmergencyBytes({});
    givenBack_ = true;
  }
  session_.GiveBack();
}

void TerminalDisplay::TakeTerminalBack() {
  if (!session_.Take()) {
    // In the background the shell may write anything meanwhile: the next
    // screen is painted whole.
    renderer_.Invalidate();
    return;
  }
  if (released_) return;
  TakeTerminal();
  renderer_.Invalidate();
  if (renderer_.rendered()) Show();
}

// A hang-up, termination or quit signal ends the program wherever it was,
// maybe in the middle of a typed line.
void TerminalDisplay::Finish() { Release(session_.EndRequest() == TerminalSession::Event::kHangUp); }
