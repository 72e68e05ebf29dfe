#ifndef KAVRO_COMMON_PLAIN_FD_IO_H_
#define KAVRO_COMMON_PLAIN_FD_IO_H_

#include <string_view>

// Writes all of bytes straight to the descriptor, again after a signal, and
// stops where the descriptor takes no more (nowhere left to write to).
// Async-signal-safe, for the terminal's restore from a signal handler.
void WriteAll(int fd, std::string_view bytes);

// The errno of the first write to standard output (1) or standard error
// (2) that WriteAll could not make, 0 while none failed. A reader that has
// gone away is no failure (a pipe that nobody reads: EPIPE; a terminal that
// hung up: EIO): what the program writes there is
// lost as it always was. Any other refusal (a full disk, /dev/full, the
// file size limit) is, for the run's end to report (StatusAfterOutput).
int FailedWrite(int fd);

#endif  // KAVRO_COMMON_PLAIN_FD_IO_H_
