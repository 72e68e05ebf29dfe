#include "common/terminal_keys.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

TerminalKeys::TerminalKeys(TerminalSession& session, int inputFd, Charset charset, TerminalDisplay& display)
    : session_(session), inputFd_(inputFd), decoder_(std::move(charset)), display_(display) {}

bool TerminalKeys::ReadInput() {
  char buffer[256];
  for (;;) {
    const ssize_t n = ::read(inputFd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    decoded_.clear();
    decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), decoded_);
    queue_.insert(queue_.end(), decoded_.begin(), decoded_.end());
    return true;
  }
}

void TerminalKeys::HoldTerminal() {
  if (session_.InForeground()) {
    display_.Resume();
    return;
  }
  // A read from the background would stop the program with the terminal
  // as the program left it: the shell's text in its colours.
  display_.Pause();
  switch (session_.WaitForForeground()) {
    case TerminalSession::Event::kReadable:
      display_.Resume();
      break;
    case TerminalSession::Event::kHangUp:
      gone_ = true;
      break;
    default:
      break;  // told by EndRequest
  }
}

void TerminalKeys::JobControl(TerminalSession::Event event) {
  if (event == TerminalSession::Event::kStop) {
    display_.Pause();
    session_.Stop();
  }
  display_.Resume();
}

KeyEvent TerminalKeys::NextKey() {
  for (;;) {
    if (gone_) return {Key::kHangUp, 0};
    // A signal that came while the program worked (or while it repainted
    // for a key typed ahead) ends it before the next key is taken.
    switch (session_.EndRequest()) {
      case TerminalSession::Event::kHangUp:
        gone_ = true;
        continue;
      case TerminalSession::Event::kInterrupt:
        queue_.clear();
        decoder_.Discard();
        return {Key::kBreak, 0};
      default:
        break;
    }
    if (!queue_.empty()) {
      const DecodedKey key = queue_.front();
      queue_.pop_front();
      if (key.refused) {
        display_.Beep();
      } else if (key.redraw) {
        display_.Refresh(true);
      } else if (key.event.key != Key::kUnknown) {
        return key.event;
      }
      continue;
    }
    if (!session_.held()) {
      HoldTerminal();
      continue;
    }
    // Bytes already read are parsed at once; only a sequence left
    // unfinished by them waits for the rest.
    const bool pending = decoder_.Pending();
    const TerminalSession::Event event = session_.Wait(inputFd_, pending ? kEscapeTimeoutMillis : -1);
    switch (event) {
      case TerminalSession::Event::kReadable:
        if (!ReadInput()) gone_ = true;
        break;
      case TerminalSession::Event::kTimeout:
        decoded_.clear();
        decoder_.TimeOut(decoded_);
        queue_.insert(queue_.end(), decoded_.begin(), decoded_.end());
        break;
      case TerminalSession::Event::kResize:
        display_.Refresh(false);
        break;
      case TerminalSession::Event::kStop:
      case TerminalSession::Event::kContinued:
        JobControl(event);
        break;
      case TerminalSession::Event::kInterrupt:
      case TerminalSession::Event::kHangUp:
        break;  // told at the top
    }
  }
}

void TerminalKeys::WaitForAnyKey() {
  while (!session_.held() && !gone_ && session_.EndRequest() == TerminalSession::Event::kReadable) {
    HoldTerminal();
  }
  ::tcflush(inputFd_, TCIFLUSH);
  queue_.clear();
  decoder_.Discard();
  while (!gone_) {
    const TerminalSession::Event event = session_.Wait(inputFd_, -1);
    switch (event) {
      case TerminalSession::Event::kReadable: {
        if (!session_.held()) {
          HoldTerminal();  // continued in the background
          continue;
        }
        // The whole of what one key press sent, a sequence included.
        char buffer[256];
        const ssize_t n = ::read(inputFd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        return;
      }
      case TerminalSession::Event::kStop:
      case TerminalSession::Event::kContinued:
        JobControl(event);
        break;
      case TerminalSession::Event::kHangUp:
      case TerminalSession::Event::kInterrupt:
        return;
      default:
        break;
    }
  }
}

std::optional<KeyEvent> WaitForInputFromElsewhere(TerminalSession& session, TerminalDisplay& display,
                                                  int fd) {
  for (;;) {
    switch (session.Wait(fd, -1)) {
      case TerminalSession::Event::kReadable:
        return std::nullopt;
      case TerminalSession::Event::kResize:
        display.Refresh(false);
        break;
      case TerminalSession::Event::kStop:
        display.Pause();
        session.Stop();
        display.Resume();
        break;
      case TerminalSession::Event::kContinued:
        display.Resume();
        break;
      case TerminalSession::Event::kInterrupt:
        return KeyEvent{Key::kBreak, 0};
      case TerminalSession::Event::kHangUp:
        return KeyEvent{Key::kHangUp, 0};
      case TerminalSession::Event::kTimeout:
        break;
    }
  }
}
