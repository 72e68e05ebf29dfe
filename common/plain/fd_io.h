#ifndef KAVRO_COMMON_PLAIN_FD_IO_H_
#define KAVRO_COMMON_PLAIN_FD_IO_H_

#include <string_view>

// Writes all of bytes straight to the descriptor, again after a signal, and
// stops where the descriptor takes no more (nowhere left to write to).
// Async-signal-safe, for the terminal's restore from a signal handler.
void WriteAll(int fd, std::string_view bytes);

#endif  // KAVRO_COMMON_PLAIN_FD_IO_H_
