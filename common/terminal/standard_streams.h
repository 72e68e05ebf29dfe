#ifndef KAVRO_COMMON_TERMINAL_STANDARD_STREAMS_H_
#define KAVRO_COMMON_TERMINAL_STANDARD_STREAMS_H_

// Makes the standard streams safe for a program that was started carelessly,
// before it opens any file:
// - a closed standard input, output or error gets /dev/null, so that no data
//   file is given its number (to have the screen drawn into it, or its bytes
//   read as typed keys);
// - SIGPIPE is ignored, so that output into a pipe nobody reads any more
//   fails quietly instead of killing the program half-way; so is SIGXFSZ,
//   so that output into a log past the file size limit fails as that does.
void SecureStandardStreams();

// Whether the two descriptors lead to one file: the same open file (as
// `2>&1` or a systemd journal leaves standard output and error), the same
// pipe, or the same file opened twice. False when either cannot be told.
bool SameFile(int fd, int other);

// Whether the descriptor leads to a regular file (a log that `>>` appends
// to), not a terminal, a pipe, a socket or a device.
bool IsRegularFile(int fd);

#endif  // KAVRO_COMMON_TERMINAL_STANDARD_STREAMS_H_
