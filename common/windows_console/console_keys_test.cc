#include "common/windows_console/console_keys.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

KEY_EVENT_RECORD Down(WORD vk, wchar_t ch = 0, DWORD state = 0) {
  KEY_EVENT_RECORD record{};
  record.bKeyDown = TRUE;
  record.wRepeatCount = 1;
  record.wVirtualKeyCode = vk;
  record.uChar.UnicodeChar = ch;
  record.dwControlKeyState = state;
  return record;
}

ConsoleKey Is(Key key, std::uint8_t ch = 0) { return {{key, ch}}; }
const ConsoleKey kNothing{};
const ConsoleKey kRefused{{Key::kRefused, 0}};

constexpr DWORD kCtrl = LEFT_CTRL_PRESSED;
constexpr DWORD kAlt = LEFT_ALT_PRESSED;
constexpr DWORD kAltGr = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;

// Every key of the line editor, as Windows' console gives it and as Wine's
// gives it in a terminal.
TEST(TranslateKey, EachRecordIsItsKey) {
  const struct {
    const char* what;
    KEY_EVENT_RECORD record;
    ConsoleKey key;
  } cases[] = {
      {"Enter", Down(VK_RETURN, L'\r'), Is(Key::kEnter)},
      {"Backspace", Down(VK_BACK, 8), Is(Key::kBackspace)},
      {"Tab", Down(VK_TAB, L'\t'), Is(Key::kTab)},
      {"Esc", Down(VK_ESCAPE, 0x1B), Is(Key::kEscape)},
      {"Del", Down(VK_DELETE), Is(Key::kDelete)},
      {"Ins", Down(VK_INSERT), Is(Key::kInsert)},
      {"Left", Down(VK_LEFT), Is(Key::kLeft)},
      {"Right", Down(VK_RIGHT), Is(Key::kRight)},
      {"Up", Down(VK_UP), Is(Key::kUp)},
      {"Down", Down(VK_DOWN), Is(Key::kDown)},
      {"Home", Down(VK_HOME, 0, ENHANCED_KEY), Is(Key::kHome)},
      {"End", Down(VK_END, 0, ENHANCED_KEY), Is(Key::kEnd)},
      {"Home of the keypad, Num Lock off", Down(VK_HOME), Is(Key::kHome)},
      {"Ctrl+Left", Down(VK_LEFT, 0, kCtrl), Is(Key::kCtrlLeft)},
      {"Ctrl+Right with the right Ctrl", Down(VK_RIGHT, 0, RIGHT_CTRL_PRESSED), Is(Key::kCtrlRight)},
      {"Ctrl+End", Down(VK_END, 0, kCtrl | ENHANCED_KEY), Is(Key::kCtrlEnd)},
      {"Ctrl+K", Down('K', 0x0B, kCtrl), Is(Key::kCtrlEnd)},
      {"Shift+Left is Left", Down(VK_LEFT, 0, SHIFT_PRESSED), Is(Key::kLeft)},
      {"Alt+b", Down('B', L'b', kAlt), Is(Key::kCtrlLeft)},
      {"Alt+f", Down('F', L'f', kAlt), Is(Key::kCtrlRight)},
      {"Alt+B on a layout without Latin letters", Down('B', 0x0438, kAlt), Is(Key::kCtrlLeft)},
      {"Alt+Left is Left", Down(VK_LEFT, 0, kAlt), Is(Key::kLeft)},
      {"Alt+x is ignored", Down('X', L'x', kAlt), kNothing},
      {"Ctrl+C", Down('C', 0x03, kCtrl), Is(Key::kBreak)},
      {"Ctrl+Break passed on as a key", Down(VK_CANCEL, 0x03, kCtrl), Is(Key::kBreak)},
      {"Ctrl+L", Down('L', 0x0C, kCtrl), {.event = {Key::kUnknown, 0}, .redraw = true}},
      {"a", Down('A', L'a'), Is(Key::kCharacter, 'a')},
      {"A with Shift", Down('A', L'A', SHIFT_PRESSED), Is(Key::kCharacter, 'A')},
      {"space", Down(VK_SPACE, L' '), Is(Key::kCharacter, ' ')},
      {"a digit of the keypad", Down(VK_NUMPAD7, L'7', NUMLOCK_ON), Is(Key::kCharacter, '7')},
      {"é under Wine, key code 0", Down(0, 0x00E9), Is(Key::kCharacter, 0x82)},
      {"é on a French keyboard", Down('2', 0x00E9), Is(Key::kCharacter, 0x82)},
      {"ß", Down(VK_OEM_4, 0x00DF), Is(Key::kCharacter, 0xE1)},
      {"a box line", Down(0, 0x2502), Is(Key::kCharacter, 0xB3)},
      {"@ through AltGr", Down('Q', L'@', kAltGr), Is(Key::kCharacter, '@')},
      {"€, which code page 437 lacks", Down('E', 0x20AC, kAltGr), kRefused},
      {"a smiling face, a glyph of the control range", Down(0, 0x263A), kRefused},
      {"a character beyond 16 bits, first half", Down(0, 0xD83D), kRefused},
      {"a character beyond 16 bits, second half", Down(0, 0xDE00), kNothing},
      {"Ctrl+A", Down('A', 0x01, kCtrl), kNothing},
      {"F1", Down(VK_F1), kNothing},
      {"Wine's key 0 for tmux's Home and End", Down(0), kNothing},
      {"Shift alone", Down(VK_SHIFT, 0, SHIFT_PRESSED), kNothing},
      {"Ctrl alone", Down(VK_CONTROL, 0, kCtrl), kNothing},
      {"a stray Ctrl+Shift+2 (NUL)", Down('2', 0, kCtrl | SHIFT_PRESSED), kNothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ConsoleKey key = TranslateKey(c.record);
    EXPECT_EQ(key.event.key, c.key.event.key);
    EXPECT_EQ(int{key.event.ch}, int{c.key.event.ch});
    EXPECT_EQ(key.redraw, c.key.redraw);
  }
}

// A character typed as Alt and its number on the keypad: the digits'
// keys are nothing, the release of Alt brings the character.
TEST(TranslateKey, AltAndANumberOnTheKeypadTypeTheCharacter) {
  EXPECT_EQ(TranslateKey(Down(VK_NUMPAD1, 0, kAlt | NUMLOCK_ON)), kNothing);
  KEY_EVENT_RECORD altUp = Down(VK_MENU, 0x00E9, NUMLOCK_ON);  // Alt+130
  altUp.bKeyDown = FALSE;
  EXPECT_EQ(TranslateKey(altUp), Is(Key::kCharacter, 0x82));
  altUp.uChar.UnicodeChar = 0x2502;  // Alt+179
  EXPECT_EQ(TranslateKey(altUp), Is(Key::kCharacter, 0xB3));
  altUp.uChar.UnicodeChar = 0x263A;  // Alt+1, a glyph of the control range
  EXPECT_EQ(TranslateKey(altUp), kRefused);
  altUp.uChar.UnicodeChar = 0;  // Alt released after nothing
  EXPECT_EQ(TranslateKey(altUp), kNothing);
}

// Any key going down ends the report's wait; a modifier alone does not.
TEST(TranslateKey, KeyPresses) {
  EXPECT_TRUE(IsKeyPress(Down('A', L'a')));
  EXPECT_TRUE(IsKeyPress(Down(VK_F5)));
  EXPECT_TRUE(IsKeyPress(Down(VK_RETURN, L'\r')));
  EXPECT_FALSE(IsKeyPress(Down(VK_SHIFT, 0, SHIFT_PRESSED)));
  EXPECT_FALSE(IsKeyPress(Down(VK_CONTROL, 0, kCtrl)));
  KEY_EVENT_RECORD up = Down('A', L'a');
  up.bKeyDown = FALSE;
  EXPECT_FALSE(IsKeyPress(up));
}

// Only a key going down counts: its release is nothing.
TEST(TranslateKey, AKeyReleasedIsNothing) {
  for (const KEY_EVENT_RECORD& down : {Down(VK_RETURN, L'\r'), Down('A', L'a'), Down(VK_END, 0, kCtrl)}) {
    KEY_EVENT_RECORD up = down;
    up.bKeyDown = FALSE;
    EXPECT_EQ(TranslateKey(up), kNothing);
  }
}

}  // namespace
