#ifndef KAVRO_COMMON_FD_IO_H_
#define KAVRO_COMMON_FD_IO_H_

#include <sys/types.h>

#include <cstddef>
#include <string_view>

// Writes all of bytes straight to the descriptor, again after a signal, and
// stops where the descriptor takes no more (nowhere left to write to).
// Async-signal-safe, for the terminal's restore from a signal handler.
void WriteAll(int fd, std::string_view bytes);

// Reads size bytes at offset, again after a signal or a short read, until
// the end of the file. Returns the number read (less than size only at the
// end of the file), or -1 with errno set.
ssize_t ReadAllAt(int fd, void* bytes, std::size_t size, off_t offset);

#endif  // KAVRO_COMMON_FD_IO_H_
