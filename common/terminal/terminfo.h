#ifndef KAVRO_COMMON_TERMINAL_TERMINFO_H_
#define KAVRO_COMMON_TERMINAL_TERMINFO_H_

#include <string_view>

// Whether the terminal's terminfo entry has back_color_erase (bce): an
// erase fills the cells with the colours in use, so a black background
// set before it erases to black. Without it an erase takes the terminal's
// own background (screen, tmux), which may be any colour. The entry is
// looked for as ncurses looks: $TERMINFO, ~/.terminfo, $TERMINFO_DIRS,
// then the system's directories. No entry found: no bce.
bool TerminalHasBackColorErase(std::string_view term);

// The flag in the bytes of a compiled terminfo entry (either format, the
// legacy one or that with 32-bit numbers); false for what is not one.
bool EntryHasBackColorErase(std::string_view entry);

#endif  // KAVRO_COMMON_TERMINAL_TERMINFO_H_
