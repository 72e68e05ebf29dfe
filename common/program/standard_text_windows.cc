// WriteStandardText of command_line.h on Windows: to a console in UTF-16
// with WriteConsoleW, which shows every character whatever the console's
// code page (a folder named in Cyrillic as it is); elsewhere (a file, a
// pipe) the UTF-8 bytes.

#include <windows.h>

#include <cstdio>
#include <string>

#include "common/plain/fd_io.h"
#include "common/program/command_line.h"
#include "common/windows_console/console_streams.h"

void WriteStandardText(StandardStream stream, std::string_view text) {
  std::FILE* file = stream == StandardStream::kOutput ? stdout : stderr;
  std::fflush(file);
  const HANDLE handle =
      ::GetStdHandle(stream == StandardStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (IsConsole(handle) && !text.empty()) {
    const int length =
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0) {
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
      // The console's own line end: its cursor back to the left.
      std::wstring lines;
      for (const wchar_t c : wide) {
        if (c == L'\n') lines += L'\r';
        lines += c;
      }
      DWORD written = 0;
      if (::WriteConsoleW(handle, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr)) return;
    }
  }
  // Straight to the descriptor, as the plain display writes: a failed write
  // is noted for the run's end (StatusAfterOutput).
  WriteAll(stream == StandardStream::kOutput ? 1 : 2, text);
}
