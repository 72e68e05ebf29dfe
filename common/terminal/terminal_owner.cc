#include "common/terminal/terminal_owner.h"

TerminalOwner::TerminalOwner(int fd, TerminalSession::Keys keys, TerminalRenderer& renderer)
    : session_(fd, keys), renderer_(renderer) {}

void TerminalOwner::Begin() {
  // Started in the background, the terminal is the shell's: the start's
  // sequences (a hidden cursor, its colour) wait until TakeBack takes it.
  if (session_.held()) TakeLook();
}

void TerminalOwner::TakeLook() {
  if (ask_) renderer_.SetFoundCursor(ask_());
  Send(renderer_.Start());
}

void TerminalOwner::FollowModes() { renderer_.SetLineFeedMoves(session_.held()); }

void TerminalOwner::Send(const std::string& bytes) {
  givenBack_ = false;
  session_.Write(bytes);
  session_.SetEmergencyBytes(renderer_.EmergencyFinish());
}

void TerminalOwner::SendLook(bool endLine) {
  FollowModes();
  session_.Write(renderer_.Finish(endLine));
  session_.SetEmergencyBytes({});
}

void TerminalOwner::ReleaseLook(bool endLine) {
  if (released_) return;
  released_ = true;
  SendLook(endLine);
}

void TerminalOwner::GiveBack() {
  // Once given back, the terminal is the shell's: the program, continued
  // in the background and about to stop again, writes nothing there.
  if (!released_ && !givenBack_) {
    SendLook(true);
    givenBack_ = true;
  }
  session_.GiveBack();
}

TerminalOwner::Taken TerminalOwner::TakeBack() {
  if (!session_.Take()) return Taken::kBackground;
  if (released_) return Taken::kReleased;
  TakeLook();
  return Taken::kTaken;
}

// A hang-up, termination or quit signal ends the program wherever it was,
// maybe in the middle of a typed line.
void TerminalOwner::Leave() {
  ReleaseLook(session_.EndRequest() == TerminalSession::Event::kHangUp);
  session_.Leave();
}
