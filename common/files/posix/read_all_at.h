#ifndef KAVRO_COMMON_FILES_POSIX_READ_ALL_AT_H_
#define KAVRO_COMMON_FILES_POSIX_READ_ALL_AT_H_

#include <sys/types.h>

#include <cstddef>

// Reads size bytes at offset, again after a signal or a short read, until
// the end of the file. Returns the number read (less than size only at the
// end of the file), or -1 with errno set.
ssize_t ReadAllAt(int fd, void* bytes, std::size_t size, off_t offset);

#endif  // KAVRO_COMMON_FILES_POSIX_READ_ALL_AT_H_
