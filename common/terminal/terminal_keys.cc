#include "common/terminal/terminal_keys.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <utility>

namespace {

using Deadline = std::chrono::steady_clock::time_point;

Deadline DeadlineAfter(std::int64_t micros) {
  return std::chrono::steady_clock::now() + std::chrono::microseconds(std::max<std::int64_t>(micros, 0));
}

// Whole milliseconds left, rounded up so that a wait never ends early; -1
// once the deadline has passed.
int MillisUntil(Deadline deadline) {
  const auto left = deadline - std::chrono::steady_clock::now();
  if (left <= Deadline::duration::zero()) return -1;
  const auto millis = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::min<decltype(millis)>(millis, 1'000'000));
}

// A resize, a stop signal or a continue that Wait reported, answered: the
// screen painted anew for the new size; the terminal given back before the
// program stops, and taken again once it is continued (in the foreground
// only: TerminalDisplay::TakeTerminalBack). False for any other event. With resizes
// false (the failure report's wait, which repaints nothing) a resize is
// taken and left unanswered.
bool AnswerScreenEvent(TerminalDisplay& display, TerminalSession::Event event, bool resizes = true) {
  switch (event) {
    case TerminalSession::Event::kResize:
      if (resizes) display.Refresh(false);
      return true;
    case TerminalSession::Event::kStop:
      display.StopHere(false);
      return true;
    case TerminalSession::Event::kContinued:
      display.TakeTerminalBack();
      return true;
    default:
      return false;
  }
}

// Waits about micros microseconds for input on the descriptor that
// input() names (-1: none) and for the held signals, repainting after a
// resize and stopping when asked to. Every other event goes to onEvent,
// which returns the key that ends the wait early, or nothing to go on.
std::optional<KeyEvent> WaitAbout(
    TerminalSession& session, TerminalDisplay& display, std::int64_t micros,
    const std::function<int()>& input,
    const std::function<std::optional<KeyEvent>(TerminalSession::Event)>& onEvent) {
  const Deadline deadline = DeadlineAfter(micros);
  for (;;) {
    const int left = MillisUntil(deadline);
    if (left < 0) return std::nullopt;
    const TerminalSession::Event event = session.Wait(input(), left);
    if (event == TerminalSession::Event::kTimeout || AnswerScreenEvent(display, event)) continue;
    if (const std::optional<KeyEvent> end = onEvent(event)) return end;
  }
}

}  // namespace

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
    for (const DecodedKey& key : decoded_) {
      if (key.answer.kind == TerminalAnswer::Kind::kNone) {
        queue_.push_back(key);
      } else {
        query_.Take(key.answer);
      }
    }
    return true;
  }
}

FoundCursor TerminalKeys::AskCursor() {
  query_.Begin();
  session_.Write(CursorQuery::Questions());
  const Deadline deadline = DeadlineAfter(std::int64_t{CursorQuery::kAnswerWaitMillis} * 1000);
  while (query_.open() && !gone_) {
    const int left = MillisUntil(deadline);
    if (left < 0) break;
    // A resize or a stop meanwhile is seen at the next wait for a key.
    if (session_.WaitForInput(inputFd_, left) != TerminalSession::Event::kReadable) break;
    if (!ReadInput()) gone_ = true;
  }
  return query_.End();
}

bool TerminalKeys::Suspend() {
  if (!session_.CanStop()) return false;
  display_.StopHere(true);
  return true;
}

void TerminalKeys::HoldTerminal() {
  if (session_.InForeground()) {
    display_.TakeTerminalBack();
    return;
  }
  // A read from the background would stop the program with the terminal
  // as the program left it: the shell's text in its colours.
  display_.GiveTerminalBack();
  switch (session_.WaitForForeground()) {
    case TerminalSession::Event::kReadable:
      display_.TakeTerminalBack();
      break;
    case TerminalSession::Event::kHangUp:
      gone_ = true;
      break;
    default:
      break;  // told by EndRequest
  }
}

KeyEvent TerminalKeys::NextKey() {
  for (;;) {
    if (gone_) return {Key::kHangUp, 0};
    // A signal that came while the program worked (or while it repainted
    // for a key typed ahead) ends it before the next key is taken.
    if (const std::optional<TerminalSession::Event> end = session_.EndRequest()) {
      if (*end == TerminalSession::Event::kHangUp) {
        gone_ = true;
        continue;
      }
      queue_.clear();  // an interrupt
      decoder_.Discard();
      return {Key::kBreak, 0};
    }
    if (!queue_.empty()) {
      const DecodedKey key = queue_.front();
      queue_.pop_front();
      if (key.suspend) {
        // Where no shell can continue it, Ctrl+Z is a refused key.
        if (!Suspend()) return {Key::kRefused, 0};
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
    if (AnswerScreenEvent(display_, event)) continue;
    switch (event) {
      case TerminalSession::Event::kReadable:
        if (!ReadInput()) gone_ = true;
        break;
      case TerminalSession::Event::kTimeout:
        decoded_.clear();
        decoder_.TimeOut(decoded_);
        queue_.insert(queue_.end(), decoded_.begin(), decoded_.end());
        break;
      default:
        break;  // an interrupt or a hang-up: told at the top
    }
  }
}

std::optional<KeyEvent> TerminalKeys::EndOfDelay() {
  if (gone_) return KeyEvent{Key::kHangUp, 0};
  // A Ctrl+C typed before the delay ends it as well: it was to end the
  // program at the next key anyway.
  for (const DecodedKey& key : queue_) {
    if (key.event.key == Key::kBreak) {
      queue_.clear();
      decoder_.Discard();
      return KeyEvent{Key::kBreak, 0};
    }
  }
  return std::nullopt;
}

std::optional<KeyEvent> TerminalKeys::Delay(std::int64_t micros) {
  if (const std::optional<KeyEvent> end = EndOfDelay()) return end;
  return WaitAbout(
      session_, display_, micros,
      // Out of the foreground the terminal's input is not the program's to
      // read: a read would stop it, and no key is needed to go on.
      [this] { return session_.held() ? inputFd_ : -1; },
      [this](TerminalSession::Event event) -> std::optional<KeyEvent> {
        switch (event) {
          case TerminalSession::Event::kReadable:
            if (!ReadInput()) gone_ = true;
            break;
          case TerminalSession::Event::kInterrupt:
            queue_.clear();
            decoder_.Discard();
            return KeyEvent{Key::kBreak, 0};
          case TerminalSession::Event::kHangUp:
            gone_ = true;
            break;
          default:
            break;
        }
        return EndOfDelay();
      });
}

void TerminalKeys::WaitForAnyKey(std::optional<std::int64_t> micros) {
  while (!session_.held() && !gone_ && !session_.EndRequest()) {
    HoldTerminal();
  }
  ::tcflush(inputFd_, TCIFLUSH);
  queue_.clear();
  decoder_.Discard();
  const std::optional<Deadline> deadline = micros ? std::optional(DeadlineAfter(*micros)) : std::nullopt;
  while (!gone_) {
    const int left = deadline ? MillisUntil(*deadline) : -1;
    if (deadline && left < 0) return;  // nobody came: the program goes on to its end
    const TerminalSession::Event event = session_.Wait(inputFd_, left);
    if (event == TerminalSession::Event::kTimeout || AnswerScreenEvent(display_, event, false)) continue;
    switch (event) {
      case TerminalSession::Event::kReadable: {
        if (!session_.held()) {
          HoldTerminal();  // continued in the background
          continue;
        }
        // The whole of what one key press sent, a sequence included; an
        // answer of the terminal that came late is no key press.
        char buffer[256];
        const ssize_t n = ::read(inputFd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n > 0) {
          decoded_.clear();
          decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), decoded_);
          const bool onlyAnswers = !decoder_.Pending() && !decoded_.empty() &&
                                   std::all_of(decoded_.begin(), decoded_.end(), [](const DecodedKey& k) {
                                     return k.answer.kind != TerminalAnswer::Kind::kNone;
                                   });
          if (onlyAnswers) continue;
        }
        return;
      }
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
    const TerminalSession::Event event = session.Wait(fd, -1);
    if (AnswerScreenEvent(display, event)) continue;
    switch (event) {
      case TerminalSession::Event::kReadable:
        return std::nullopt;
      case TerminalSession::Event::kInterrupt:
        return KeyEvent{Key::kBreak, 0};
      case TerminalSession::Event::kHangUp:
        return KeyEvent{Key::kHangUp, 0};
      default:
        break;
    }
  }
}

std::optional<KeyEvent> DelayFromElsewhere(TerminalSession& session, TerminalDisplay& display,
                                           std::int64_t micros) {
  // No input to watch: the keys are not the terminal's.
  return WaitAbout(
      session, display, micros, [] { return -1; },
      [](TerminalSession::Event event) -> std::optional<KeyEvent> {
        switch (event) {
          case TerminalSession::Event::kInterrupt:
            return KeyEvent{Key::kBreak, 0};
          case TerminalSession::Event::kHangUp:
            return KeyEvent{Key::kHangUp, 0};
          default:
            return std::nullopt;
        }
      });
}

PlainKeysOptions WaitsOfKeysFromElsewhere(TerminalSession& session, TerminalDisplay& display, int fd) {
  return {
      .waitForInput = [&session, &display, fd] { return WaitForInputFromElsewhere(session, display, fd); },
      .delay = [&session,
                &display](std::int64_t micros) { return DelayFromElsewhere(session, display, micros); }};
}
