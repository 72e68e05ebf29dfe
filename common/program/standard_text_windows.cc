// WriteStandardText of command_line.h on Windows: to a console in UTF-16
// with WriteConsoleW, which shows every character whatever the console's
// code page (a folder named in Cyrillic as it is); elsewhere (a file, a
// pipe) the UTF-8 bytes, each line ended in CR LF.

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
  if (WriteConsoleText(handle, text)) return;
  // Straight to the descriptor, as the plain display writes, in the lines
  // of Windows' text files: a failed write is noted for the run's end
  // (StatusAfterOutput).
  std::string lines;
  for (const char c : text) {
    if (c == '\n') lines += '\r';
    lines += c;
  }
  WriteAll(stream == StandardStream::kOutput ? 1 : 2, lines);
}
