#include "common/plain/plain_io.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "common/console/cp437.h"
#include "common/plain/fd_io.h"
#include "common/plain/line_end.h"

namespace {

// Set from the interrupt's handler: what C++ promises a handler may write
// on every machine (a lock-free std::atomic<bool> needs byte-wide exclusive
// access, which ARMv6, the Pi 1's and the Zero's, lacks).
volatile std::sig_atomic_t g_interrupted = 0;

constexpr std::size_t kStartBytes = 4;

// Whether the input's first bytes, as many as have come, begin UTF-16 or
// UTF-32 text: a byte order mark, or a zero byte first or second, as an
// ASCII character has there. A zero byte is no character of any answer.
bool BeginsWideText(std::string_view start) {
  if (start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF")) return true;
  const std::size_t zero = start.find('\0');
  return zero != std::string_view::npos && zero < 2;
}

// 32 where the first four bytes are UTF-32's (its mark, or the three zero
// bytes beside an ASCII character), else 16.
int WideTextWidth(std::string_view start) {
  using namespace std::string_view_literals;
  if (start == "\xFF\xFE\0\0"sv || start == "\0\0\xFE\xFF"sv) return 32;
  if (start.size() == kStartBytes && (start.substr(1) == "\0\0\0"sv || start.starts_with("\0\0\0"sv)))
    return 32;
  return 16;
}

}  // namespace

void PlainKeys::Interrupt() { g_interrupted = 1; }

PlainKeys::PlainKeys(int fd, CharsetOf charset, PlainKeysOptions options)
    : fd_(fd), charset_(charset), options_(std::move(options)) {}

std::optional<KeyEvent> PlainKeys::Delay(std::int64_t micros) {
  if (options_.delay) return options_.delay(micros);
  if (micros < 0) micros = 0;
  timespec left{static_cast<time_t>(micros / 1'000'000), static_cast<long>(micros % 1'000'000) * 1000};
  for (;;) {
    if (g_interrupted) return KeyEvent{Key::kBreak, 0};
    // The interrupt's handler has no SA_RESTART, so the sleep ends early.
    if (::nanosleep(&left, &left) == 0) return std::nullopt;
    if (errno != EINTR) return std::nullopt;
  }
}

// Bytes of a UTF-8 character begun but not finished: not UTF-8 after all,
// taken as they are.
void PlainKeys::TakeUnfinishedUtf8() {
  for (char c : utf8Bytes_) queue_.push_back({Key::kCharacter, static_cast<std::uint8_t>(c)});
  utf8Bytes_.clear();
  utf8_.Reset();
}

void PlainKeys::TakePiped(std::uint8_t b) {
  if (utf8_.busy()) {
    if (Utf8Decoder::IsContinuation(b)) {
      utf8Bytes_.push_back(static_cast<char>(b));
      const Utf8Decoder::Step step = utf8_.Continue(b);
      if (step == Utf8Decoder::Step::kMore) return;
      if (step == Utf8Decoder::Step::kInvalid) {
        TakeUnfinishedUtf8();  // an overlong form or no character: not UTF-8
        return;
      }
      utf8Bytes_.clear();
      // The mark that editors may put first ("UTF-8 with BOM") is no
      // character of an answer.
      if (utf8_.character() == 0xFEFF && start_ == "\xEF\xBB\xBF") return;
      // One that code page 437 lacks is refused as the keyboard's is.
      const std::optional<std::uint8_t> byte = Cp437ByteOf(utf8_.character());
      queue_.push_back(byte ? KeyEvent{Key::kCharacter, *byte} : KeyEvent{Key::kRefused, 0});
      return;
    }
    TakeUnfinishedUtf8();
  }
  if (b == '\n') {
    queue_.push_back({Key::kEnter, 0});
    lineBegun_ = false;
    return;
  }
  lineBegun_ = true;
  if (b == '\r') return;
  if (b == '\t') {
    queue_.push_back({Key::kTab, 0});  // spaces to the next multiple of 8, as typed
    return;
  }
  // A script's text is UTF-8 where the locale says so, and also where it
  // says nothing but ASCII (the C locale of cron and of services).
  const Charset& charset = charset_();
  if (b >= 0x80 && (charset.utf8() || charset.ascii()) && utf8_.Start(b)) {
    utf8Bytes_.push_back(static_cast<char>(b));
    return;
  }
  queue_.push_back({Key::kCharacter, b});
}

void PlainKeys::TakeWideText() {
  queue_.clear();
  queue_.push_back({Key::kWideText, static_cast<std::uint8_t>(WideTextWidth(start_))});
  ended_ = true;
}

void PlainKeys::TakePipedBytes(std::string_view bytes) {
  for (char c : bytes) {
    if (start_.size() < kStartBytes) {
      start_.push_back(c);
      if (!wide_ && BeginsWideText(start_)) {
        wide_ = true;
        queue_.clear();  // what the first bytes gave is no answer
      }
      if (wide_ && start_.size() == kStartBytes) {
        TakeWideText();
        return;
      }
    }
    if (!wide_) TakePiped(static_cast<std::uint8_t>(c));
  }
}

void PlainKeys::Take(std::string_view bytes) {
  if (!options_.lineModeTerminal) {
    TakePipedBytes(bytes);
    return;
  }
  if (!decoder_) decoder_.emplace(charset_(), KeyDecoder::Escape::kKeyOfItsOwn);
  std::vector<DecodedKey> decoded;
  decoder_->Feed(bytes, decoded);
  for (const DecodedKey& k : decoded) {
    const Key key = k.event.key;
    if (key == Key::kCharacter || key == Key::kEnter || key == Key::kTab) queue_.push_back(k.event);
  }
}

void PlainKeys::Ended() {
  if (wide_) {
    TakeWideText();  // shorter than four bytes
    return;
  }
  ended_ = true;
  TakeUnfinishedUtf8();
  if (decoder_) decoder_->Discard();  // a sequence cut off by the end
  // A last line that the end of the input cuts off is an answer all the
  // same, as line-oriented tools take it; the next read then ends.
  if (lineBegun_) queue_.push_back({Key::kEnter, 0});
  lineBegun_ = false;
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
    if (options_.waitForInput) {
      if (const std::optional<KeyEvent> key = options_.waitForInput()) return *key;
    }
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Ended();
      continue;
    }
    Take(std::string_view(buffer, static_cast<std::size_t>(n)));
  }
}

PlainDisplay::PlainDisplay(int fd, CharsetOf charset, const PlainDisplayOptions& options)
    : fd_(fd),
      bell_(options.bell),
      datesLog_(options.datesLog),
      charset_(charset),
      rows_([this](std::string_view cp437) { AppendText(cp437); }, [this] { pending_ += kLineEnd; },
            options.answersShown) {
  // A screen's lines at once, without growing on the way.
  pending_.reserve(2 * kScreenColumns * kTextRows);
}

void PlainDisplay::Present(const Screen& screen, const CursorState& cursor) {
  rows_.Present(screen, cursor);
  Flush();
}

void PlainDisplay::Notice(Moment moment, const Screen& screen, const CursorState& cursor) {
  rows_.Notice(moment, screen, cursor);
  // A clear or a scroll is followed by more before anything is waited for.
  if (moment == Moment::kAnswerTaken || moment == Moment::kDelaying) Flush();
}

void PlainDisplay::Beep() {
  if (!bell_) return;
  pending_.push_back('\a');
  Flush();
}

void PlainDisplay::StartTone(int, std::int64_t) {
  // Four bells in a row would only sound like a fault.
  if (!bell_ || toneRun_) return;
  toneRun_ = true;
  pending_.push_back('\a');
  Flush();
}

bool PlainDisplay::WriteLogLine(std::string_view cp437, std::string_view asIs) {
  logLines_.push_back({std::string(cp437), std::string(asIs)});
  return true;
}

void PlainDisplay::Finish() {
  rows_.Finish();
  // Behind the screen's last line, in the screen's character set; in a
  // file the first says when the run was.
  if (datesLog_ != nullptr && !logLines_.empty()) pending_ += datesLog_->LocalDateAndTime() + " ";
  for (const LogLine& line : logLines_) {
    AppendText(line.cp437);
    pending_ += line.asIs;
    pending_ += kLineEnd;
  }
  logLines_.clear();
  Flush();
}

void PlainDisplay::AppendText(std::string_view cp437) {
  while (!cp437.empty()) {
    // Printable ASCII is the same in every character set: a run of it at once.
    std::size_t ascii = 0;
    while (ascii < cp437.size() && static_cast<std::uint8_t>(cp437[ascii]) >= 0x20 &&
           static_cast<std::uint8_t>(cp437[ascii]) < 0x7F) {
      ++ascii;
    }
    pending_.append(cp437.substr(0, ascii));
    if (ascii == cp437.size()) break;
    pending_ += charset_().Glyph(static_cast<std::uint8_t>(cp437[ascii]));
    cp437.remove_prefix(ascii + 1);
  }
}

void PlainDisplay::Flush() {
  if (pending_.empty()) return;
  WriteAll(fd_, pending_);
  pending_.clear();
}
