#include "common/plain_io.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

namespace {

volatile sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) { g_interrupted = 1; }

}  // namespace

void PlainKeys::TakeInterruptAsBreak() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;  // no SA_RESTART: a waiting read returns
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
}

PlainKeys::PlainKeys(int fd, bool lineModeTerminal) : fd_(fd), lineModeTerminal_(lineModeTerminal) {}

void PlainKeys::Take(std::string_view bytes) {
  if (!lineModeTerminal_) {
    for (char c : bytes) {
      if (c == '\r') continue;
      queue_.push_back(c == '\n' ? KeyEvent{Key::kEnter, 0}
                                 : KeyEvent{Key::kCharacter, static_cast<std::uint8_t>(c)});
    }
    return;
  }
  if (!decoder_) decoder_.emplace(Charset::FromEnvironment());
  std::vector<DecodedKey> decoded;
  decoder_->Feed(bytes, decoded);
  for (const DecodedKey& k : decoded) {
    const Key key = k.event.key;
    if (key == Key::kCharacter || key == Key::kEnter || key == Key::kTab) queue_.push_back(k.event);
  }
}

void PlainKeys::Ended() {
  ended_ = true;
  if (decoder_) decoder_->Discard();  // a sequence cut off by the end
}

KeyEvent PlainKeys::NextKey() {
  char buffer[256];
  for (;;) {
    if (g_interrupted) return {Key::kBreak, 0};
    if (!queue_.empty()) {
      const KeyEvent key = queue_.front();
      queue_.pop_front();
      return key;
    }
    if (ended_) return {Key::kEndOfInput, 0};
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Ended();
      continue;
    }
    Take(std::string_view(buffer, static_cast<std::size_t>(n)));
  }
}

void PlainDisplay::TextWritten(std::uint8_t ch) {
  if (ch >= 0x20 && ch < 0x7F) {
    pending_.push_back(static_cast<char>(ch));  // the same in every character set
    return;
  }
  if (!charset_) charset_ = Charset::FromEnvironment();
  pending_ += charset_->Glyph(ch);
}

void PlainDisplay::Flush() {
  std::string_view rest = pending_;
  while (!rest.empty()) {
    const ssize_t n = ::write(fd_, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    rest.remove_prefix(static_cast<size_t>(n));
  }
  pending_.clear();
}
