#include "common/plain_io.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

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

KeyEvent PlainKeys::NextKey() {
  unsigned char c;
  for (;;) {
    if (g_interrupted) return {Key::kBreak, 0};
    const ssize_t n = ::read(fd_, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {Key::kEndOfInput, 0};
    if (c == '\r') continue;
    if (c == '\n') return {Key::kEnter, 0};
    return {Key::kCharacter, c};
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
