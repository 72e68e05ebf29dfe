#include "common/terminal/terminal_back_end.h"

#include <unistd.h>

#include "common/plain/fd_io.h"
#include "common/terminal/cursor_query.h"
#include "common/terminal/locale_charset.h"
#include "common/terminal/standard_streams.h"
#include "common/terminal/terminfo.h"

namespace {

TerminalTraits TraitsOf(std::string_view term) {
  TerminalTraits traits;
  traits.linuxConsole = term.starts_with("linux");
  traits.backColorErase = TerminalHasBackColorErase(term);
  return traits;
}

}  // namespace

TerminalBackEnd::TerminalBackEnd(std::string_view term, bool showsCursor)
    : charset_(LocaleCharset()),
      traits_(TraitsOf(term)),
      renderer_(charset_, traits_),
      owner_(STDOUT_FILENO,
             ::isatty(STDIN_FILENO) ? TerminalSession::Keys::kFromTerminal
                                    : TerminalSession::Keys::kFromRedirectedInput,
             renderer_),
      display_(owner_, renderer_) {
  const bool keyboard = owner_.session().keys() == TerminalSession::Keys::kFromTerminal;
  KeySource& keys =
      keyboard
          ? static_cast<KeySource&>(terminalKeys_.emplace(owner_.session(), STDIN_FILENO, charset_, display_))
          : plainKeys_.emplace(STDIN_FILENO, &LocaleCharset,
                               WaitsOfKeysFromElsewhere(owner_.session(), display_, STDIN_FILENO));
  // Standard error into a log or a pipe while the screen is on the
  // terminal (`KAVRO 2>>errors.log`): the log learns of the failure too.
  Wire({.scripted = !keyboard,
        .asksForKey = keyboard,
        .report = Streams::Report::kScreen,
        .reportsOnStandardError = !::isatty(STDERR_FILENO),
        .datesErrorLines = IsRegularFile(STDERR_FILENO)},
       display_, keys);
  if (CursorQuery::Wanted(showsCursor, keyboard, traits_)) {
    owner_.AskCursorWith([this] { return terminalKeys_->AskCursor(); });
  }
  owner_.Begin();
}

void TerminalBackEnd::WriteUnderTheReport(std::string_view text) {
  WriteAll(STDOUT_FILENO, std::string(text) + "\r\n");
}

void TerminalBackEnd::WaitForAnyKey(std::optional<std::int64_t> micros) {
  if (terminalKeys_) terminalKeys_->WaitForAnyKey(micros);
}

void TerminalBackEnd::WriteBelowTheScreen(std::string_view cp437, std::string_view asIs) {
  std::string text;
  for (const char c : cp437) text += charset_.Glyph(static_cast<std::uint8_t>(c));
  WriteAll(STDOUT_FILENO, text + std::string(asIs) + "\n");
}
