#ifndef KAVRO_COMMON_WINDOWS_CONSOLE_CONSOLE_KEYS_H_
#define KAVRO_COMMON_WINDOWS_CONSOLE_CONSOLE_KEYS_H_

#include <windows.h>

#include "common/console/keys.h"

// A key as the line editor takes it, from one record of the console's
// input (ReadConsoleInputW).
struct ConsoleKey {
  KeyEvent event;  // kUnknown: nothing for the editor (a key released, a modifier alone)
  // Ctrl+L: the screen is painted anew.
  bool redraw = false;
  bool operator==(const ConsoleKey&) const = default;
};

// Windows gives the editing keys by their virtual key codes, and Ctrl with
// the arrows and End as a state of the record; typed characters as UTF-16
// in uChar (their key code may be 0, as for é under Wine; one typed as Alt
// and its number on the keypad comes with the release of Alt), Ctrl+K as
// the character 0x0B. As on the POSIX terminal: Ctrl+K is Ctrl+End (for
// keyboards without it), Alt+b and Alt+f are Ctrl+Left and Ctrl+Right
// (word moves), Alt with an editing key is the key itself, Alt with
// anything else is ignored, Ctrl+C is Break. Only printable characters of
// code page 437 from the space up are typed; others are refused, the
// control range's glyphs included (they are bytes such as CR).
//
// Under Wine in a terminal, Home and End as tmux sends them (ESC [ 1 ~,
// ESC [ 4 ~) come as virtual key 0 without a character: nothing tells them
// from other unknown keys, so they are ignored. (The ESC [ H and ESC O H
// forms, and every Windows console, give VK_HOME and VK_END.)
ConsoleKey TranslateKey(const KEY_EVENT_RECORD& record);

// A key going down that is not a modifier alone (Shift, Ctrl, Alt, the
// locks): any such key ends the failure report's wait, F5 as well as A.
bool IsKeyPress(const KEY_EVENT_RECORD& record);

#endif  // KAVRO_COMMON_WINDOWS_CONSOLE_CONSOLE_KEYS_H_
