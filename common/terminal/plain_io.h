#ifndef KAVRO_COMMON_TERMINAL_PLAIN_IO_H_
#define KAVRO_COMMON_TERMINAL_PLAIN_IO_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/console/console_io.h"
#include "common/console/plain_rows.h"
#include "common/console/utf8_decoder.h"
#include "common/terminal/charset.h"
#include "common/terminal/key_decoder.h"

// Standard input that is not a terminal: each line is one typed answer,
// taken as it stands (no editing keys but Tab, which puts spaces up to the
// next multiple of 8 as typed), the last one also without its line end.
// The end of the input ends the program, as Ctrl+C would. When the locale's character set is UTF-8 or ASCII
// (the C locale), a UTF-8 character that code page 437 has is taken as its byte (é as 0x82) and one it lacks
// is dropped; bytes that are not UTF-8 are taken as they are, so that a script written in code page 437 still
// works.
//
// lineModeTerminal: the input is a terminal in its own line mode, which
// edits the line itself but passes on what the other keys send: that goes
// through the key decoder, and only characters, Tab and Enter are kept (a
// cursor key's sequence never lands in the answer).
//
// waitForInput, when given, is called before each read: the caller's wait,
// which may end the input with a key of its own (a signal's). pause, when
// given, is the caller's wait of that kind for Pause; without it Pause
// sleeps, and comes back early only for Ctrl+C taken as the Break key (see
// TakeInterruptAsBreak): other signals keep their own course, which for a
// termination signal is to end the program at once.
//
// The character set is asked of `charset` (the locale's, by default) only
// when a byte needs it.
using CharsetOf = const Charset& (*)();

class PlainKeys : public KeySource {
 public:
  using WaitForInput = std::function<std::optional<KeyEvent>()>;
  using PauseWait = std::function<std::optional<KeyEvent>(std::int64_t micros)>;
  PlainKeys(int fd, bool lineModeTerminal, WaitForInput waitForInput = nullptr, PauseWait pause = nullptr,
            CharsetOf charset = &Charset::FromEnvironment);
  KeyEvent NextKey() override;
  // Reads nothing: what comes meanwhile is there for NextKey.
  std::optional<KeyEvent> Pause(std::int64_t micros) override;
  // Standard input is a terminal left in its own line mode (standard output
  // is not one): Ctrl+C, which the terminal turns into an interrupt signal,
  // is taken as the Break key. Lasts for the rest of the program.
  // (plain_terminal.cc: POSIX signals.)
  static void TakeInterruptAsBreak();
  // Ctrl+C came, to be taken as the Break key: the wait for the next key or
  // a pause ends with it. Safe in a signal handler and on any thread.
  static void Interrupt();

 private:
  void Take(std::string_view bytes);
  void TakePiped(std::uint8_t byte);
  void TakeUnfinishedUtf8();
  void Ended();

  int fd_;
  bool lineModeTerminal_;
  WaitForInput waitForInput_;
  PauseWait pause_;
  CharsetOf charset_;
  bool ended_ = false;
  // Made at the first byte that asks for the locale's character set.
  std::optional<KeyDecoder> decoder_;
  std::deque<KeyEvent> queue_;
  // Piped input: the UTF-8 character begun.
  Utf8Decoder utf8_;
  std::string utf8Bytes_;
  // Piped input: bytes came since the last line end.
  bool lineBegun_ = false;
};

// Standard output that is not a terminal, or a terminal that cannot place
// its cursor: the screen as lines of text (PlainRows tells which), each
// byte as its glyph in the locale's character set, so that not even a
// stored escape sequence goes out as one.
//
// answersShown: standard input is this same terminal in its own line mode,
// which shows each answer as it is typed (AnswersShownByTerminal).
// bell: the output is a terminal (TERM=dumb), whose bell can be heard: a
// refused key rings it, and so does a run of tones played back to back,
// once, as the bell has no pitch; the tones are waited for as on any
// terminal. Into a file or a pipe nothing rings, and no tone is waited for.
class PlainDisplay : public Display {
 public:
  PlainDisplay(int fd, bool answersShown, bool bell = false, CharsetOf charset = &Charset::FromEnvironment);
  ~PlainDisplay() override { Finish(); }
  void Present(const Screen& screen, const CursorState& cursor) override;
  void Pausing(const Screen& screen, const CursorState& cursor) override;
  void Beep() override;
  void StartTone(int frequency, std::int64_t micros) override;
  void StopTone() override { toneRun_ = false; }
  bool PlaysTones() const override { return bell_; }
  void AnswerTaken(const Screen& screen, const CursorState& cursor) override;
  void TextAreaScrolling(const Screen& before) override;
  void TextAreaCleared() override { rows_.TextAreaCleared(); }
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
  bool toneRun_ = false;  // a tone rang the bell, and no tone has stopped since
  // The locale's character set is asked at the first byte that is not
  // printable ASCII: the poster, which writes none, never pays for it.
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

// Standard input is a terminal that echoes what is typed, and standard
// output is that terminal too: an answer shows there as it is typed.
// (plain_terminal.cc: termios.)
bool AnswersShownByTerminal(int in, int out);

#endif  // KAVRO_COMMON_TERMINAL_PLAIN_IO_H_
