// WriteStandardText of command_line.h on POSIX: the bytes as they are.

#include <cstdio>

#include "common/program/command_line.h"

void WriteStandardText(StandardStream stream, std::string_view text) {
  // Through the C library's streams; flushed at once, as the program ends
  // right after.
  std::FILE* file = stream == StandardStream::kOutput ? stdout : stderr;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fflush(file);
}
