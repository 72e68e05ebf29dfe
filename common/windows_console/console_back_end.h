#ifndef KAVRO_COMMON_WINDOWS_CONSOLE_CONSOLE_BACK_END_H_
#define KAVRO_COMMON_WINDOWS_CONSOLE_CONSOLE_BACK_END_H_

#include <optional>
#include <string_view>

#include "common/console/back_end.h"
#include "common/plain/plain_back_end.h"
#include "common/plain/plain_io.h"
#include "common/windows_console/console_display.h"
#include "common/windows_console/console_input.h"
#include "common/windows_console/console_session.h"
#include "common/windows_console/console_streams.h"
#include "common/windows_console/tone_player.h"

// The back end of a program whose standard output is a console, and the
// console's one owner: made, it takes the console (ConsoleSession); every
// way out gives back, always in this order, first the screen's look (the
// cursor where the last screen's stands, visible, of the console's own
// size, the console's own colours: ConsoleDisplay::Release), then the
// console's modes, cursor, colours and code pages as they were found and
// the control handler (ConsoleSession::Leave), which the session's crash
// handlers do too. Keys from the console when standard input is the
// console too, else typed answers line by line from wherever it comes.
class ConsoleBackEnd : public BackEnd {
 public:
  explicit ConsoleBackEnd(Clock& clock);
  ~ConsoleBackEnd() override { Leave(); }

  void ReleaseScreen() override { display_.Release(); }
  void Leave() override;
  // UTF-8 text, shown as it is whatever the console's code page.
  void WriteUnderTheReport(std::string_view text) override;
  void WaitForAnyKey(std::optional<std::int64_t> micros) override;
  // UTF-8 text, shown as it is whatever the console's code page.
  void WriteBelowTheScreen(std::string_view cp437, std::string_view asIs) override;

 private:
  // A line of UTF-8 text on the console, ended.
  void WriteLine(std::string text);

  ConsoleSession session_;
  TonePlayer tones_;
  ConsoleDisplay display_;
  std::optional<ConsoleInput> consoleKeys_;
  std::optional<PlainKeys> plainKeys_;
};

// Redirected streams on Windows are UTF-8: each byte goes out as its glyph,
// and answers that are not UTF-8 are taken as code page 437 bytes.
const Charset& RedirectedCharset();

// Plain I/O with the answers typed into the console's own line mode, while
// the output goes elsewhere: Ctrl+C is Break there, and the answers come in
// code page 437 (ConsoleLineInput), whose read a Break cuts short.
class LineModeBackEnd : public PlainBackEnd {
 public:
  explicit LineModeBackEnd(const PlainStreams& streams);

 private:
  class LineKeys : public KeySource {
   public:
    LineKeys(KeySource& keys, ConsoleLineInput& input) : keys_(keys), input_(input) {}
    KeyEvent NextKey() override;
    std::optional<KeyEvent> Delay(std::int64_t micros) override { return keys_.Delay(micros); }

   private:
    KeySource& keys_;
    ConsoleLineInput& input_;
  };

  ConsoleLineInput lineInput_;
  LineKeys lineKeys_;
};

#endif  // KAVRO_COMMON_WINDOWS_CONSOLE_CONSOLE_BACK_END_H_
