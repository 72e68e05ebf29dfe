#ifndef KAVRO_COMMON_FILES_WINDOWS_ERROR_KINDS_H_
#define KAVRO_COMMON_FILES_WINDOWS_ERROR_KINDS_H_

#include <cstdint>
#include <string>

#include "common/files/os_file.h"

// The kinds of Windows' reasons (GetLastError's codes) for each operation,
// so that the failure report's messages come from the kinds alone, as for
// the POSIX codes.

using Win32Error = std::uint32_t;

// ERROR_DISK_QUOTA_EXCEEDED, which MinGW-w64's headers lack.
inline constexpr Win32Error kDiskQuotaExceeded = 1295;

// A file could not be opened or created (the code of the last attempt).
OsError OpenError(Win32Error error, std::string rule = {});
// A read (or a look at the file's size) was refused.
OsError ReadError(Win32Error error);
// A write was refused; a write that stored fewer bytes than asked is
// WriteError(0), a full disk.
OsError WriteError(Win32Error error);
// A lock could not be taken: held elsewhere, or not kept at all.
OsError LockError(Win32Error error);

#endif  // KAVRO_COMMON_FILES_WINDOWS_ERROR_KINDS_H_
