#include "common/windows_console/console_streams.h"

#include <initializer_list>

namespace {

void (*g_onBreak)() = nullptr;

BOOL WINAPI OnLineControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (g_onBreak != nullptr) g_onBreak();
  return TRUE;
}

}  // namespace

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

bool SameOutput(HANDLE a, HANDLE b) {
  // CompareObjectHandles came with Windows 10 1607, in kernelbase.dll only.
  using Compare = BOOL(WINAPI*)(HANDLE, HANDLE);
  static const auto compare = reinterpret_cast<Compare>(reinterpret_cast<void (*)()>(
      ::GetProcAddress(::GetModuleHandleW(L"kernelbase.dll"), "CompareObjectHandles")));
  if (a == b || (compare != nullptr && compare(a, b))) return true;
  if (::GetFileType(a) != FILE_TYPE_DISK || ::GetFileType(b) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION first{};
  BY_HANDLE_FILE_INFORMATION second{};
  if (!::GetFileInformationByHandle(a, &first) || !::GetFileInformationByHandle(b, &second)) return false;
  return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

void SecureStandardStreams() {
  for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    const HANDLE handle = ::GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
      ::SetLastError(NO_ERROR);
      if (::GetFileType(handle) != FILE_TYPE_UNKNOWN || ::GetLastError() == NO_ERROR) continue;
    }
    const HANDLE nul = ::CreateFileW(L"NUL", which == STD_INPUT_HANDLE ? GENERIC_READ : GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (nul != INVALID_HANDLE_VALUE) ::SetStdHandle(which, nul);
  }
}

ConsoleLineInput::ConsoleLineInput(void (*onBreak)()) : codePage_(::GetConsoleCP()) {
  g_onBreak = onBreak;
  ::SetConsoleCtrlHandler(nullptr, FALSE);
  ::SetConsoleCtrlHandler(OnLineControl, TRUE);
  ::SetConsoleCP(437);
}

ConsoleLineInput::~ConsoleLineInput() {
  if (codePage_ != 0) ::SetConsoleCP(codePage_);
  ::SetConsoleCtrlHandler(OnLineControl, FALSE);
}
