#ifndef KAVRO_COMMON_PLAIN_PLAIN_IO_H_
#define KAVRO_COMMON_PLAIN_PLAIN_IO_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/console/console_io.h"
#include "common/console/utf8_decoder.h"
#include "common/plain/charset.h"
#include "common/plain/key_decoder.h"
#include "common/plain/plain_rows.h"

// The character set of the streams, asked for only when a byte needs it
// (building one may take a converter a while).
using CharsetOf = const Charset& (*)();

struct PlainKeysOptions {
  // The input is a terminal in its own line mode, which edits the line
  // itself but passes on what the other keys send: that goes through the
  // key decoder, and only characters, Tab and Enter are kept (a cursor
  // key's sequence never lands in the answer).
  bool lineModeTerminal = false;
  // When given, called before each read: the caller's wait, which may end
  // the input with a key of its own (a signal's).
  std::function<std::optional<KeyEvent>()> waitForInput = nullptr;
  // When given, the caller's wait of that kind for Delay; without it Delay
  // sleeps, and comes back early only for Ctrl+C taken as the Break key
  // (Interrupt): other signals keep their own course, which for a
  // termination signal is to end the program at once.
  std::function<std::optional<KeyEvent>(std::int64_t micros)> delay = nullptr;
};

// Standard input that is not a terminal: each line is one typed answer,
// taken as it stands (no editing keys but Tab, which puts spaces up to the
// next multiple of 8 as typed), the last one also without its line end.
// The end of the input ends the program, as Ctrl+C would. When the
// character set is UTF-8 or ASCII (the C locale), a UTF-8 character that
// code page 437 has is taken as its byte (é as 0x82), one it lacks is a
// Key::kRefused, as from a keyboard, and a byte order mark at the start is
// left out; bytes that are not UTF-8 are taken as they are, so that a
// script written in code page 437 still works. Input that begins as UTF-16
// or UTF-32 text does (a byte order mark, or the zero bytes beside an
// ASCII character) gives one Key::kWideText and then ends.
class PlainKeys : public KeySource {
 public:
  // The character set is asked for only when a byte needs it.
  PlainKeys(int fd, CharsetOf charset, PlainKeysOptions options = {});
  KeyEvent NextKey() override;
  // Reads nothing: what comes meanwhile is there for NextKey.
  std::optional<KeyEvent> Delay(std::int64_t micros) override;
  // Ctrl+C came, to be taken as the Break key (a POSIX interrupt signal's
  // handler, a Windows console's control handler): the wait for the next
  // key or a delay ends with it. Safe in a signal handler and on any
  // thread.
  static void Interrupt();

 private:
  void Take(std::string_view bytes);
  void TakePipedBytes(std::string_view bytes);
  void TakePiped(std::uint8_t byte);
  // The input is UTF-16 or UTF-32 text: its one key, then the end.
  void TakeWideText();
  void TakeUnfinishedUtf8();
  void Ended();

  int fd_;
  CharsetOf charset_;
  PlainKeysOptions options_;
  bool ended_ = false;
  // Made at the first byte that asks for the locale's character set.
  std::optional<KeyDecoder> decoder_;
  std::deque<KeyEvent> queue_;
  // Piped input: the UTF-8 character begun.
  Utf8Decoder utf8_;
  std::string utf8Bytes_;
  // Piped input: bytes came since the last line end.
  bool lineBegun_ = false;
  // Piped input: its first bytes, up to four, which tell UTF-16 and UTF-32
  // text (wide_ once they do; the width needs all four).
  std::string start_;
  bool wide_ = false;
};

struct PlainDisplayOptions {
  // Standard input is this same terminal in its own line mode, which shows
  // each answer as it is typed.
  bool answersShown = false;
  // The output is a terminal (TERM=dumb), whose bell can be heard: a
  // refused key rings it, and so does a run of tones played back to back,
  // once, as the bell has no pitch; the tones are waited for as on any
  // terminal. Into a file or a pipe nothing rings, and no tone is waited
  // for.
  bool bell = false;
  // The output is a file (a >> log, which no journal stamps): the run's
  // first line for the log, its outcome, begins with this clock's local
  // date and time.
  Clock* datesLog = nullptr;
};

// Standard output that is not a terminal, or a terminal that cannot place
// its cursor: the screen as lines of text (PlainRows tells which), each
// byte as its glyph in the character set, so that not even a stored escape
// sequence goes out as one, and each line ended as the system's text files
// end theirs (kLineEnd).
class PlainDisplay : public Display {
 public:
  // The character set is asked for at the first byte that is not
  // printable ASCII: the poster, which writes none, never pays for it.
  PlainDisplay(int fd, CharsetOf charset, const PlainDisplayOptions& options = {});
  ~PlainDisplay() override { Finish(); }
  void Present(const Screen& screen, const CursorState& cursor) override;
  void Beep() override;
  void StartTone(int frequency, std::int64_t micros) override;
  void StopTone() override { toneRun_ = false; }
  bool PlaysTones() const override { return bell_; }
  void Notice(Moment moment, const Screen& screen, const CursorState& cursor) override;
  bool WriteLogLine(std::string_view cp437, std::string_view asIs) override;
  // What is still to go out, the last line ended: before a failure report
  // and at the end.
  void Finish();

 private:
  // Code page 437 text into the pending bytes, in the output's character set.
  void AppendText(std::string_view cp437);
  void Flush();

  int fd_;
  bool bell_;
  Clock* datesLog_;
  bool toneRun_ = false;  // a tone rang the bell, and no tone has stopped since
  CharsetOf charset_;
  std::string pending_;
  PlainRows rows_;
  // Written behind the screen when it finishes (WriteLogLine).
  struct LogLine {
    std::string cp437;
    std::string asIs;
  };
  std::vector<LogLine> logLines_;
};

#endif  // KAVRO_COMMON_PLAIN_PLAIN_IO_H_
