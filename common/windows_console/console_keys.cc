#include "common/windows_console/console_keys.h"

#include <optional>

#include "common/console/cp437.h"

namespace {

constexpr DWORD kCtrl = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;
constexpr DWORD kAlt = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;

ConsoleKey Is(Key key) { return {{key, 0}}; }
ConsoleKey Nothing() { return {}; }

bool IsModifierAlone(WORD vk) {
  switch (vk) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
      return true;
    default:
      return false;
  }
}

// The editing keys, by their key codes, whatever else is held.
std::optional<ConsoleKey> EditingKey(WORD vk, bool ctrl) {
  switch (vk) {
    case VK_RETURN:
      return Is(Key::kEnter);
    case VK_BACK:
      return Is(Key::kBackspace);
    case VK_TAB:
      return Is(Key::kTab);
    case VK_ESCAPE:
      return Is(Key::kEscape);
    case VK_DELETE:
      return Is(Key::kDelete);
    case VK_INSERT:
      return Is(Key::kInsert);
    case VK_UP:
      return Is(Key::kUp);
    case VK_DOWN:
      return Is(Key::kDown);
    case VK_LEFT:
      return Is(ctrl ? Key::kCtrlLeft : Key::kLeft);
    case VK_RIGHT:
      return Is(ctrl ? Key::kCtrlRight : Key::kRight);
    case VK_HOME:
      return Is(Key::kHome);
    case VK_END:
      return Is(ctrl ? Key::kCtrlEnd : Key::kEnd);
    case VK_CANCEL:  // Ctrl+Break, where the console passes it on as a key
      return Is(Key::kBreak);
    default:
      return std::nullopt;
  }
}

// A typed character: its code page 437 byte, or refused.
ConsoleKey Typed(wchar_t ch) {
  // The second half of a character beyond 16 bits: the first was refused.
  if (ch >= 0xDC00 && ch <= 0xDFFF) return Nothing();
  const std::optional<std::uint8_t> byte = Cp437ByteOf(ch);
  if (!byte || *byte < 0x20 || *byte == 0x7F) return {{Key::kRefused, 0}};
  return {{Key::kCharacter, *byte}};
}

}  // namespace

bool IsKeyPress(const KEY_EVENT_RECORD& record) {
  return record.bKeyDown && record.wVirtualKeyCode != 0 && !IsModifierAlone(record.wVirtualKeyCode);
}

ConsoleKey TranslateKey(const KEY_EVENT_RECORD& record) {
  const WORD vk = record.wVirtualKeyCode;
  const wchar_t ch = record.uChar.UnicodeChar;
  // A character typed as Alt and its number on the keypad (Alt+130 for é)
  // comes with the release of Alt, and only there.
  if (!record.bKeyDown) return vk == VK_MENU && ch != 0 ? Typed(ch) : Nothing();
  if (IsModifierAlone(vk)) return Nothing();
  const DWORD state = record.dwControlKeyState;
  const bool ctrl = (state & kCtrl) != 0;
  // AltGr comes as right Alt with left Ctrl: the character it makes counts.
  const bool alt = (state & kAlt) != 0 && !((state & RIGHT_ALT_PRESSED) && (state & LEFT_CTRL_PRESSED));

  if (std::optional<ConsoleKey> editing = EditingKey(vk, ctrl)) return *editing;
  if (alt) {
    if (ch == L'b' || ch == L'B' || vk == 'B') return Is(Key::kCtrlLeft);
    if (ch == L'f' || ch == L'F' || vk == 'F') return Is(Key::kCtrlRight);
    return Nothing();
  }
  switch (ch) {
    case 0:
      return Nothing();  // a key without a character (F1, or Wine's key 0)
    case 0x03:
      return Is(Key::kBreak);
    case 0x0B:  // Ctrl+K, for keyboards without Ctrl+End
      return Is(Key::kCtrlEnd);
    case 0x0C:
      return {.event = {Key::kUnknown, 0}, .redraw = true};
    case 0x0D:
      return Is(Key::kEnter);
    case 0x08:
      return Is(Key::kBackspace);
    case 0x09:
      return Is(Key::kTab);
    case 0x1B:
      return Is(Key::kEscape);
    default:
      break;
  }
  if (ch < 0x20 || ch == 0x7F) return Nothing();  // other control keys
  return Typed(ch);
}
