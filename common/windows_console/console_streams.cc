#include "common/windows_console/console_streams.h"

#include <atomic>
#include <exception>
#include <initializer_list>
#include <mutex>
#include <string>

namespace {

void (*g_onBreak)() = nullptr;
// The thread that waits for typed lines, and whether it does now.
HANDLE g_reader = nullptr;
std::mutex g_readingMutex;
bool g_reading = false;
// The code page found, for the crash handlers too; 0 once put back.
std::atomic<UINT> g_lineCodePage{0};
LPTOP_LEVEL_EXCEPTION_FILTER g_previousLineFilter = nullptr;
std::terminate_handler g_previousLineTerminate = nullptr;

void PutBackCodePage() {
  const UINT codePage = g_lineCodePage.exchange(0);
  if (codePage != 0) ::SetConsoleCP(codePage);
}

LONG WINAPI OnLineCrash(EXCEPTION_POINTERS* exception) {
  PutBackCodePage();
  return g_previousLineFilter != nullptr ? g_previousLineFilter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

void OnLineTerminate() {
  PutBackCodePage();
  if (g_previousLineTerminate != nullptr) g_previousLineTerminate();
  std::abort();
}

BOOL WINAPI OnLineControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (g_onBreak != nullptr) g_onBreak();
  // The reader may be just about to read: it is cut short again until it
  // has taken the Break (a few times at most; then the console's own end
  // of the read has to do).
  constexpr int kTries = 50;
  constexpr DWORD kTryMillis = 10;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    {
      const std::lock_guard<std::mutex> lock(g_readingMutex);
      if (!g_reading || g_reader == nullptr) break;
      ::CancelSynchronousIo(g_reader);
    }
    ::Sleep(kTryMillis);
  }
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

bool IsDiskFile(HANDLE handle) { return ::GetFileType(handle) == FILE_TYPE_DISK; }

bool WriteConsoleText(HANDLE console, std::string_view text) {
  if (!IsConsole(console) || text.empty()) return false;
  const int length =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) return false;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  std::wstring lines;
  for (const wchar_t c : wide) {
    if (c == L'\n') lines += L'\r';
    lines += c;
  }
  DWORD written = 0;
  return ::WriteConsoleW(console, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr) != 0;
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

ConsoleLineInput::ConsoleLineInput(void (*onBreak)()) {
  g_onBreak = onBreak;
  g_lineCodePage = ::GetConsoleCP();
  g_previousLineFilter = ::SetUnhandledExceptionFilter(OnLineCrash);
  g_previousLineTerminate = std::set_terminate(OnLineTerminate);
  ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(), &g_reader, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
  ::SetConsoleCtrlHandler(nullptr, FALSE);
  ::SetConsoleCtrlHandler(OnLineControl, TRUE);
  ::SetConsoleCP(437);
}

ConsoleLineInput::~ConsoleLineInput() {
  PutBackCodePage();
  ::SetUnhandledExceptionFilter(g_previousLineFilter);
  std::set_terminate(g_previousLineTerminate);
  ::SetConsoleCtrlHandler(OnLineControl, FALSE);
  const std::lock_guard<std::mutex> lock(g_readingMutex);
  if (g_reader != nullptr) ::CloseHandle(g_reader);
  g_reader = nullptr;
}

KeyEvent ConsoleLineInput::NextKey(const std::function<KeyEvent()>& next) {
  {
    const std::lock_guard<std::mutex> lock(g_readingMutex);
    g_reading = true;
  }
  const KeyEvent key = next();
  const std::lock_guard<std::mutex> lock(g_readingMutex);
  g_reading = false;
  return key;
}
