#include "common/windows_console/console_session.h"

#include <atomic>
#include <exception>

namespace {

// What was found, kept where the crash handlers reach it without the
// session object.
struct Saved {
  HANDLE output = nullptr;
  HANDLE input = nullptr;
  bool haveInputMode = false;
  DWORD inputMode = 0;
  bool haveOutputMode = false;
  DWORD outputMode = 0;
  bool haveCursor = false;
  CONSOLE_CURSOR_INFO cursor{};
  bool haveAttributes = false;
  WORD attributes = 0;
  UINT inputCodePage = 0;
  UINT outputCodePage = 0;
};

Saved g_saved;
std::atomic<bool> g_held{false};
HANDLE g_break = nullptr;
HANDLE g_hangUp = nullptr;
HANDLE g_finished = nullptr;
LPTOP_LEVEL_EXCEPTION_FILTER g_previousFilter = nullptr;
std::terminate_handler g_previousTerminate = nullptr;

// Only console calls: safe enough from a crashing thread.
void RestoreSaved() {
  if (!g_held.exchange(false)) return;
  if (g_saved.haveInputMode) ::SetConsoleMode(g_saved.input, g_saved.inputMode);
  if (g_saved.haveOutputMode) ::SetConsoleMode(g_saved.output, g_saved.outputMode);
  if (g_saved.haveCursor) ::SetConsoleCursorInfo(g_saved.output, &g_saved.cursor);
  if (g_saved.haveAttributes) ::SetConsoleTextAttribute(g_saved.output, g_saved.attributes);
  if (g_saved.inputCodePage != 0) ::SetConsoleCP(g_saved.inputCodePage);
  if (g_saved.outputCodePage != 0) ::SetConsoleOutputCP(g_saved.outputCodePage);
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS* exception) {
  RestoreSaved();
  return g_previousFilter != nullptr ? g_previousFilter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

void OnTerminate() {
  RestoreSaved();
  if (g_previousTerminate != nullptr) g_previousTerminate();
  std::abort();
}

}  // namespace

BOOL WINAPI ConsoleSession::OnControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      ::SetEvent(g_break);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      ::SetEvent(g_hangUp);
      ::WaitForSingleObject(g_finished, kHoldMillis);
      return TRUE;
    default:
      return FALSE;
  }
}

ConsoleSession::ConsoleSession(HANDLE output, HANDLE input, Input mode)
    : output_(output),
      input_(input),
      mode_(mode),
      breakEvent_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      hangUpEvent_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      finished_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  g_break = breakEvent_;
  g_hangUp = hangUpEvent_;
  g_finished = finished_;

  Saved saved;
  saved.output = output;
  saved.input = input;
  saved.haveOutputMode = ::GetConsoleMode(output, &saved.outputMode) != 0;
  saved.haveCursor = ::GetConsoleCursorInfo(output, &saved.cursor) != 0;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (::GetConsoleScreenBufferInfo(output, &info)) {
    saved.haveAttributes = true;
    saved.attributes = info.wAttributes;
    origin_ = {info.srWindow.Left, info.srWindow.Top};
  }
  if (mode == Input::kKeys) saved.haveInputMode = ::GetConsoleMode(input, &saved.inputMode) != 0;
  saved.inputCodePage = ::GetConsoleCP();
  saved.outputCodePage = ::GetConsoleOutputCP();
  g_saved = saved;
  g_held = true;
  g_previousFilter = ::SetUnhandledExceptionFilter(OnCrash);
  g_previousTerminate = std::set_terminate(OnTerminate);

  // Ctrl+C for this program even where whoever started it had it ignored.
  ::SetConsoleCtrlHandler(nullptr, FALSE);
  ::SetConsoleCtrlHandler(OnControl, TRUE);
  // The bell is a character that only processed output rings.
  if (saved.haveOutputMode) ::SetConsoleMode(output, saved.outputMode | ENABLE_PROCESSED_OUTPUT);
  if (mode == Input::kKeys) {
    // Key by key, no echo; Ctrl+C as a control event; no mouse selection
    // (quick edit would hold the program's output while text is marked);
    // a resize reported.
    ::SetConsoleMode(input, ENABLE_EXTENDED_FLAGS | ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT);
  }
}

ConsoleSession::~ConsoleSession() { Leave(); }

COORD ConsoleSession::Size() const {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(output_, &info)) return {0, 0};
  return info.dwSize;
}

void ConsoleSession::RestoreCursorAndColors() const {
  if (g_saved.haveCursor) ::SetConsoleCursorInfo(output_, &g_saved.cursor);
  if (g_saved.haveAttributes) ::SetConsoleTextAttribute(output_, g_saved.attributes);
}

void ConsoleSession::Leave() {
  if (left_) return;
  left_ = true;
  RestoreSaved();
  ::SetUnhandledExceptionFilter(g_previousFilter);
  std::set_terminate(g_previousTerminate);
  ::SetConsoleCtrlHandler(OnControl, FALSE);
  // The handler, if it holds the process, may let it end now.
  ::SetEvent(finished_);
}
