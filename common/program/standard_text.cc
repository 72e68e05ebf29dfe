// WriteStandardText of command_line.h on POSIX: the bytes as they are.

#include <unistd.h>

#include "common/plain/fd_io.h"
#include "common/program/command_line.h"

void WriteStandardText(StandardStream stream, std::string_view text) {
  // Straight to the descriptor, as the plain display writes: the C
  // library's stdout would cost every run a copy relocation and a symbol
  // look-up at start, for text only --help and --version write.
  WriteAll(stream == StandardStream::kOutput ? STDOUT_FILENO : STDERR_FILENO, text);
}
