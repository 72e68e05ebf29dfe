#ifndef KAVRO_COMMON_FILES_WINDOWS_FILE_LOCK_H_
#define KAVRO_COMMON_FILES_WINDOWS_FILE_LOCK_H_

#include <windows.h>

#include <cstdint>

#include "common/files/windows/win32_codes.h"

// The write lock on the news file on Windows: an exclusive byte-range lock
// (LockFileEx). Windows' locks are mandatory, so a lock on the file's
// bytes would turn away another program's reads as well: another node's
// poster looking for the end-of-file mark would fail. The lock therefore
// covers the offsets from 2^62 to 2^63, which no file reaches: it meets
// every other poster's lock and every lock that a program takes on the
// whole file (offset 0, the greatest length), and leaves the bytes
// themselves to reads. A program that locks only the bytes it writes
// turns the poster's write away there instead (a lock violation: the
// same "Permission denied").
inline constexpr std::uint64_t kLockOffset = std::uint64_t{1} << 62;
inline constexpr std::uint64_t kLockLength = std::uint64_t{1} << 62;

// Takes the lock without waiting. Returns 0 when it is held now, else
// Windows' code: ERROR_LOCK_VIOLATION while another program holds a lock
// that meets it, anything else when the file cannot be locked at all.
Win32Error TryLockForWriting(HANDLE file);

// Gives back the lock that TryLockForWriting took.
void UnlockFile(HANDLE file);

#endif  // KAVRO_COMMON_FILES_WINDOWS_FILE_LOCK_H_
