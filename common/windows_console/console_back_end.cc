#include "common/windows_console/console_back_end.h"

#include <cstdio>
#include <string>

ConsoleBackEnd::ConsoleBackEnd(Clock& clock)
    : session_(::GetStdHandle(STD_OUTPUT_HANDLE), ::GetStdHandle(STD_INPUT_HANDLE),
               IsConsole(::GetStdHandle(STD_INPUT_HANDLE)) ? ConsoleSession::Input::kKeys
                                                           : ConsoleSession::Input::kElsewhere),
      display_(session_, clock, tones_) {
  const bool keyboard = session_.inputMode() == ConsoleSession::Input::kKeys;
  KeySource& keys = keyboard ? static_cast<KeySource&>(consoleKeys_.emplace(session_, display_))
                             : plainKeys_.emplace(STDIN_FILENO, &RedirectedCharset,
                                                  WaitsOfKeysFromElsewhere(session_, display_,
                                                                           ::GetStdHandle(STD_INPUT_HANDLE)));
  // Standard error into a log or a pipe while the screen is on the console
  // (`KAVRO 2>>ERRORS.LOG`): the log learns of the failure too.
  Wire({.scripted = !keyboard,
        .asksForKey = keyboard,
        .report = Streams::Report::kScreen,
        .reportsOnStandardError = !IsConsole(::GetStdHandle(STD_ERROR_HANDLE)),
        .datesErrorLines = IsDiskFile(::GetStdHandle(STD_ERROR_HANDLE))},
       display_, keys);
}

void ConsoleBackEnd::Leave() {
  display_.Finish();
  session_.Leave();
}

void ConsoleBackEnd::WaitForAnyKey(std::optional<std::int64_t> micros) {
  if (consoleKeys_) consoleKeys_->WaitForAnyKey(micros);
}

void ConsoleBackEnd::WriteUnderTheReport(std::string_view text) { WriteLine(std::string(text)); }

void ConsoleBackEnd::WriteBelowTheScreen(std::string_view cp437, std::string_view asIs) {
  std::string text;
  for (const char c : cp437) text += RedirectedCharset().Glyph(static_cast<std::uint8_t>(c));
  text += asIs;
  WriteLine(text);
}

void ConsoleBackEnd::WriteLine(std::string text) {
  // WriteConsoleText ends the line as the console does.
  text += "\n";
  if (WriteConsoleText(session_.output(), text)) return;
  text.insert(text.size() - 1, "\r");
  std::fwrite(text.data(), 1, text.size(), stdout);
}

const Charset& RedirectedCharset() {
  static const Charset utf8 = Charset::Utf8();
  return utf8;
}

LineModeBackEnd::LineModeBackEnd(const PlainStreams& streams)
    : PlainBackEnd(streams), lineInput_(&PlainKeys::Interrupt), lineKeys_(plainKeys(), lineInput_) {
  TakeKeysThrough(lineKeys_);
}

KeyEvent LineModeBackEnd::LineKeys::NextKey() {
  return input_.NextKey([this] { return keys_.NextKey(); });
}
