#ifndef KAVRO_COMMON_RESTORING_WRITE_H_
#define KAVRO_COMMON_RESTORING_WRITE_H_

#include <sys/types.h>

#include <string_view>

// Writes bytes at offset in one system call. When the file takes fewer
// bytes than asked (a full disk), or the write fails after changing the
// file, the bytes it held there and its length are put back, so a failed
// write never leaves a torn record or half a news entry.
// Returns 0 on success, else the errno of the failure (0 standing for a
// short write is reported as ENOSPC).
int WriteWholeOrRestore(int fd, off_t offset, std::string_view bytes);

#endif  // KAVRO_COMMON_RESTORING_WRITE_H_
