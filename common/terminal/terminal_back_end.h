#ifndef KAVRO_COMMON_TERMINAL_TERMINAL_BACK_END_H_
#define KAVRO_COMMON_TERMINAL_TERMINAL_BACK_END_H_

#include <optional>
#include <string>
#include <string_view>

#include "common/console/back_end.h"
#include "common/plain/charset.h"
#include "common/plain/plain_io.h"
#include "common/terminal/terminal_display.h"
#include "common/terminal/terminal_keys.h"
#include "common/terminal/terminal_owner.h"
#include "common/terminal/terminal_renderer.h"

// The back end of a program whose standard output is a terminal that can
// place its cursor: the screen drawn there, through its owner
// (TerminalOwner), which gives it back on every way out. Keys from the
// keyboard when standard input is that terminal (once the program is in the
// foreground, if it was started in the background); else typed answers
// line by line from wherever standard input comes, read where the held
// signals come through, so that Ctrl+C or a termination signal ends the
// program while it waits for them.
class TerminalBackEnd : public BackEnd {
 public:
  // term: the terminal's name ($TERM); showsCursor: as the program's
  // description says (ProgramDescription::showsCursor).
  TerminalBackEnd(std::string_view term, bool showsCursor);

  void ReleaseScreen() override { owner_.ReleaseLook(); }
  void Leave() override { owner_.Leave(); }
  // As the report is written: CR LF, whatever the terminal's modes.
  void WriteUnderTheReport(std::string_view text) override;
  void WaitForAnyKey(std::optional<std::int64_t> micros) override;
  // In the locale's glyphs, with the shell's line end: the modes are the
  // shell's again.
  void WriteBelowTheScreen(std::string_view cp437, std::string_view asIs) override;

 private:
  Charset charset_;
  TerminalTraits traits_;
  TerminalRenderer renderer_;
  TerminalOwner owner_;
  TerminalDisplay display_;
  std::optional<TerminalKeys> terminalKeys_;
  std::optional<PlainKeys> plainKeys_;
};

#endif  // KAVRO_COMMON_TERMINAL_TERMINAL_BACK_END_H_
