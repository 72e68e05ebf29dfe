#ifndef KAVRO_COMMON_FILES_POSIX_ERRNO_KINDS_H_
#define KAVRO_COMMON_FILES_POSIX_ERRNO_KINDS_H_

#include <string>

#include "common/files/os_file.h"

// The kinds of the system's reasons (errno) for each operation, so that
// the failure report's messages come from the kinds alone.

// A file could not be opened or created (errno of the last attempt, and
// the rule that refused it, if one did).
OsError OpenError(int error, std::string rule = {});
// A read (or a look at the file's size) was refused.
OsError ReadError(int error);
// A write was refused; a write that stored fewer bytes than asked is
// WriteError(0) or WriteError(ENOSPC), a full disk.
OsError WriteError(int error);
// A lock could not be taken: held elsewhere, or not kept at all.
OsError LockError(int error);

#endif  // KAVRO_COMMON_FILES_POSIX_ERRNO_KINDS_H_
