#ifndef KAVRO_COMMON_FILES_SYSTEM_CODES_H_
#define KAVRO_COMMON_FILES_SYSTEM_CODES_H_

// The running system's codes (errno, GetLastError's values) as the file
// layer reads them: each platform's table of what its codes say (posix/
// errno_codes.cc, windows/error_codes.cc), and, once for every system, the
// kind of refusal that each operation's code makes (os_errors.cc), from
// which the failure report's message is chosen.

#include "common/files/os_error.h"

// What the system's code says; kOther for a code of no meaning here.
OsError::Is WhatTheCodeSays(int code);
// The system's code that says `is`.
int CodeSaying(OsError::Is is);

// A file could not be opened or made (the code of the last attempt, and the
// rule that refused it, if one did): another program holds it, or the
// directory or the disk can take no further entry, or anything else.
OsError OpenError(int code, const char* rule = nullptr);
// A read (or a look at the file's size) was refused.
OsError ReadError(int code);
// A write was refused; a write that stored fewer bytes than asked, with no
// code of its own (0), is a full disk, as one beyond the file size limit is.
OsError WriteError(int code);
// A lock could not be taken: another program holds one, or the file system
// keeps none.
OsError LockError(int code);

#endif  // KAVRO_COMMON_FILES_SYSTEM_CODES_H_
