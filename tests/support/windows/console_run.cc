#include "tests/support/windows/console_run.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "common/console/cp437.h"
#include "tests/support/windows/program_runs.h"

namespace test_support {

namespace {

HANDLE OpenInherited(const wchar_t* name) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  const HANDLE handle = ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      &inherited, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("no console: the tests run in one through cmake/wine-launcher.sh");
  }
  return handle;
}

// The test itself lives through the Ctrl+C it sends to its program.
BOOL WINAPI KeepRunning(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }

INPUT_RECORD KeyRecord(WORD vk, DWORD state, wchar_t ch, bool down) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = vk;
  record.Event.KeyEvent.uChar.UnicodeChar = ch;
  record.Event.KeyEvent.dwControlKeyState = state;
  return record;
}

}  // namespace

std::string Describe(const ConsoleState& state) {
  char text[200];
  std::snprintf(text, sizeof text,
                "input mode %lx, output mode %lx, cursor %lu%s, attributes %x, code pages %u/%u",
                state.inputMode, state.outputMode, state.cursorSize, state.cursorVisible ? "" : " hidden",
                state.attributes, state.inputCodePage, state.outputCodePage);
  return text;
}

ConsoleRun::ConsoleRun(std::string_view program, const std::string& directory, const Options& options)
    : output_(OpenInherited(L"CONOUT$")), input_(OpenInherited(L"CONIN$")) {
  ::SetConsoleCtrlHandler(KeepRunning, TRUE);
  ::FlushConsoleInputBuffer(input_);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ::GetConsoleScreenBufferInfo(output_, &info);
  origin_ = {info.srWindow.Left, info.srWindow.Top};
  DWORD written = 0;
  if (options.oldLines) {
    const COORD window = WindowSize();
    for (SHORT row = 0; row < window.Y; ++row) {
      std::wstring line = OldLine(row + 1);
      line.resize(static_cast<std::size_t>(window.X), L' ');
      WriteCells(row + 1, 1, line, kOldLineAttributes);
    }
    ::SetConsoleTextAttribute(output_, 7);
    ::SetConsoleCursorPosition(output_, {origin_.X, static_cast<SHORT>(origin_.Y + window.Y - 1)});
  } else {
    for (SHORT row = 0; row < kScreenRows; ++row) {
      const COORD at = {origin_.X, static_cast<SHORT>(origin_.Y + row)};
      ::FillConsoleOutputCharacterW(output_, L' ', kScreenColumns, at, &written);
      ::FillConsoleOutputAttribute(output_, 7, kScreenColumns, at, &written);
    }
    ::SetConsoleTextAttribute(output_, 7);
    ::SetConsoleCursorPosition(output_, origin_);
  }
  const CONSOLE_CURSOR_INFO usual{25, TRUE};
  ::SetConsoleCursorInfo(output_, &usual);
  before_ = StateNow();

  HANDLE childInput = input_;
  HANDLE pipeWrite = nullptr;
  if (options.input == Input::kPipe) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    if (!::CreatePipe(&childInput, &pipeWrite, &inherited, 0)) throw std::runtime_error("CreatePipe failed");
    ::SetHandleInformation(pipeWrite, HANDLE_FLAG_INHERIT, 0);
  }
  HANDLE childOutput = output_;
  if (options.outputPiped) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    if (!::CreatePipe(&outputRead_, &childOutput, &inherited, 0))
      throw std::runtime_error("CreatePipe failed");
    ::SetHandleInformation(outputRead_, HANDLE_FLAG_INHERIT, 0);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = childInput;
  startup.hStdOutput = childOutput;
  startup.hStdError = output_;
  std::wstring commandLine = L"\"" + WindowsPath(program) + L"\"";
  if (!options.argument.empty()) commandLine += L" " + Utf16(options.argument);
  const std::wstring where = WindowsPath(directory);
  if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, where.c_str(),
                        &startup, &process_)) {
    throw std::runtime_error("CreateProcessW failed: " + std::to_string(::GetLastError()));
  }
  ::CloseHandle(process_.hThread);
  if (options.outputPiped) {
    ::CloseHandle(childOutput);
    reader_ = std::thread([this] {
      char buffer[4096];
      DWORD got = 0;
      while (::ReadFile(outputRead_, buffer, sizeof buffer, &got, nullptr) && got > 0)
        piped_.append(buffer, got);
    });
  }
  if (options.input == Input::kPipe) {
    ::CloseHandle(childInput);
    DWORD sent = 0;
    const std::string& answers = options.answers;
    if (!answers.empty())
      ::WriteFile(pipeWrite, answers.data(), static_cast<DWORD>(answers.size()), &sent, nullptr);
    ::CloseHandle(pipeWrite);
  }
}

ConsoleRun::~ConsoleRun() {
  if (!Exited()) ::TerminateProcess(process_.hProcess, 1);
  ::WaitForSingleObject(process_.hProcess, INFINITE);
  ::CloseHandle(process_.hProcess);
  if (reader_.joinable()) reader_.join();
  if (outputRead_ != nullptr) ::CloseHandle(outputRead_);
  // The next test's console as this one found it.
  const CONSOLE_CURSOR_INFO cursor{before_.cursorSize, before_.cursorVisible ? TRUE : FALSE};
  ::SetConsoleCursorInfo(output_, &cursor);
  ::SetConsoleTextAttribute(output_, before_.attributes);
  ::SetConsoleMode(input_, before_.inputMode);
  ::SetConsoleCtrlHandler(KeepRunning, FALSE);
  ::CloseHandle(output_);
  ::CloseHandle(input_);
}

Screen ConsoleRun::ReadScreen() const {
  CHAR_INFO cells[kScreenRows][kScreenColumns] = {};
  SMALL_RECT area = {origin_.X, origin_.Y, static_cast<SHORT>(origin_.X + kScreenColumns - 1),
                     static_cast<SHORT>(origin_.Y + kScreenRows - 1)};
  ::ReadConsoleOutputW(output_, &cells[0][0], {kScreenColumns, kScreenRows}, {0, 0}, &area);
  Screen screen;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const CHAR_INFO& cell = cells[row - 1][column - 1];
      const std::optional<std::uint8_t> byte = Cp437ByteOf(cell.Char.UnicodeChar);
      const WORD attributes = cell.Attributes;
      // Bit 7 (a bright background) or any beyond it: no colour of a cell's.
      const CellColor color =
          attributes <= 0x7F
              ? WithBackground(attributes & 0x0F, static_cast<BackgroundColor>(attributes >> 4))
              : 255;
      screen.At(row, column) = {byte.value_or(0xFE), color};
    }
  }
  return screen;
}

std::string ConsoleRun::Row(int row) const {
  std::string text = ReadScreen().RowText(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::wstring ConsoleRun::OldLine(int row) {
  // Long enough to reach past column 80 of a wide window.
  std::wstring line = L"C:\\BBS\\LORD>rem old line " + std::to_wstring(row) + L" ";
  while (line.size() < 200) line += L"old text ";
  return line;
}

COORD ConsoleRun::WindowSize() const {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ::GetConsoleScreenBufferInfo(output_, &info);
  return {static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1),
          static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1)};
}

std::vector<std::vector<CHAR_INFO>> ConsoleRun::ReadWindow() const {
  const COORD size = WindowSize();
  std::vector<std::vector<CHAR_INFO>> rows;
  // Row by row: a console reads only so many cells in one call.
  for (SHORT row = 0; row < size.Y; ++row) {
    std::vector<CHAR_INFO> cells(static_cast<std::size_t>(size.X));
    const SHORT top = static_cast<SHORT>(origin_.Y + row);
    SMALL_RECT area = {origin_.X, top, static_cast<SHORT>(origin_.X + size.X - 1), top};
    if (!::ReadConsoleOutputW(output_, cells.data(), {size.X, 1}, {0, 0}, &area)) {
      throw std::runtime_error("ReadConsoleOutputW failed: " + std::to_string(::GetLastError()));
    }
    rows.push_back(std::move(cells));
  }
  return rows;
}

void ConsoleRun::WriteCells(int row, int column, std::wstring_view text, WORD attributes) const {
  std::vector<CHAR_INFO> cells;
  for (const wchar_t c : text) {
    CHAR_INFO cell{};
    cell.Char.UnicodeChar = c;
    cell.Attributes = attributes;
    cells.push_back(cell);
  }
  if (cells.empty()) return;
  const SHORT left = static_cast<SHORT>(origin_.X + column - 1);
  const SHORT top = static_cast<SHORT>(origin_.Y + row - 1);
  SMALL_RECT area = {left, top, static_cast<SHORT>(left + cells.size() - 1), top};
  ::WriteConsoleOutputW(output_, cells.data(), {static_cast<SHORT>(cells.size()), 1}, {0, 0}, &area);
}

bool ConsoleRun::Resize(COORD size) const {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ::GetConsoleScreenBufferInfo(output_, &info);
  // A window never larger than its buffer: shrink the window first.
  SMALL_RECT window = {0, 0, static_cast<SHORT>(std::min(size.X, info.dwSize.X) - 1),
                       static_cast<SHORT>(std::min(size.Y, info.dwSize.Y) - 1)};
  if (!::SetConsoleWindowInfo(output_, TRUE, &window)) return false;
  if (!::SetConsoleScreenBufferSize(output_, size)) return false;
  window = {0, 0, static_cast<SHORT>(size.X - 1), static_cast<SHORT>(size.Y - 1)};
  return ::SetConsoleWindowInfo(output_, TRUE, &window) != 0;
}

CursorState ConsoleRun::Cursor() const {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ::GetConsoleScreenBufferInfo(output_, &info);
  CONSOLE_CURSOR_INFO cursor{};
  ::GetConsoleCursorInfo(output_, &cursor);
  CursorState state;
  state.row = info.dwCursorPosition.Y - origin_.Y + 1;
  state.column = info.dwCursorPosition.X - origin_.X + 1;
  state.visible = cursor.bVisible != FALSE;
  return state;
}

DWORD ConsoleRun::CursorSize() const {
  CONSOLE_CURSOR_INFO cursor{};
  ::GetConsoleCursorInfo(output_, &cursor);
  return cursor.dwSize;
}

bool ConsoleRun::WaitFor(const std::function<bool(const Screen&)>& ready,
                         std::chrono::milliseconds timeout) const {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (ready(ReadScreen())) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool ConsoleRun::WaitForText(std::string_view text, std::chrono::milliseconds timeout) const {
  return WaitFor(
      [&](const Screen& screen) {
        for (int row = 1; row <= kScreenRows; ++row) {
          if (screen.RowText(row).find(text) != std::string::npos) return true;
        }
        return false;
      },
      timeout);
}

void ConsoleRun::Write(const INPUT_RECORD* records, DWORD count) {
  DWORD written = 0;
  ::WriteConsoleInputW(input_, records, count, &written);
}

void ConsoleRun::Type(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (c == '\r' || c == '\n') {
      Press(VK_RETURN, 0, L'\r');
      continue;
    }
    if (c == '\t') {
      Press(VK_TAB, 0, L'\t');
      continue;
    }
    const wchar_t ch = static_cast<wchar_t>(Cp437Glyph(byte));
    // A letter's key code as the keyboard gives it; other characters come
    // with key code 0, as Wine gives them.
    WORD vk = 0;
    if (byte >= 'a' && byte <= 'z') vk = static_cast<WORD>(byte - 'a' + 'A');
    if ((byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')) vk = byte;
    if (byte == ' ') vk = VK_SPACE;
    Press(vk, byte >= 'A' && byte <= 'Z' ? SHIFT_PRESSED : 0, ch);
  }
}

void ConsoleRun::Press(WORD virtualKey, DWORD state, wchar_t ch) {
  const INPUT_RECORD records[2] = {KeyRecord(virtualKey, state, ch, true),
                                   KeyRecord(virtualKey, state, ch, false)};
  Write(records, 2);
}

void ConsoleRun::PressCtrlC() {
  const INPUT_RECORD record = KeyRecord('C', LEFT_CTRL_PRESSED, 0x03, true);
  Write(&record, 1);
}

bool ConsoleRun::WaitForExit(std::chrono::milliseconds timeout) {
  if (::WaitForSingleObject(process_.hProcess, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0)
    return false;
  DWORD code = 0;
  ::GetExitCodeProcess(process_.hProcess, &code);
  exitCode_ = code;
  if (reader_.joinable()) reader_.join();  // the output is all there
  return true;
}

bool ConsoleRun::Exited() const { return ::WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0; }

ConsoleState ConsoleRun::StateNow() const {
  ConsoleState state;
  ::GetConsoleMode(input_, &state.inputMode);
  ::GetConsoleMode(output_, &state.outputMode);
  CONSOLE_CURSOR_INFO cursor{};
  ::GetConsoleCursorInfo(output_, &cursor);
  state.cursorSize = cursor.dwSize;
  state.cursorVisible = cursor.bVisible != FALSE;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ::GetConsoleScreenBufferInfo(output_, &info);
  state.attributes = info.wAttributes;
  state.inputCodePage = ::GetConsoleCP();
  state.outputCodePage = ::GetConsoleOutputCP();
  return state;
}

}  // namespace test_support
