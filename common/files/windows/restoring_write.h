#ifndef KAVRO_COMMON_FILES_WINDOWS_RESTORING_WRITE_H_
#define KAVRO_COMMON_FILES_WINDOWS_RESTORING_WRITE_H_

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/files/windows/error_kinds.h"

// Positioned reads and writes on a file handle (the OVERLAPPED offsets of
// a handle opened for synchronous use), and the writes that put the file
// back when they do not go in whole.

// Reads size bytes at offset, again after a short read, until the end of
// the file. Returns 0 and the count read (less than size only at the end),
// or Windows' code.
Win32Error ReadAllAt(HANDLE file, std::int64_t offset, void* bytes, std::size_t size, std::size_t& got);

// Writes bytes at offset in one call and flushes them to disk
// (FlushFileBuffers) before it returns. When the file takes fewer bytes
// than asked (a full disk: the count comes back short, or the call fails),
// or the flush fails, the bytes it held there and its length are put back,
// so a failed write never leaves a torn record or half a news entry. Returns 0 on success,
// else Windows' code of the failure; a short count is ERROR_DISK_FULL.
Win32Error WriteWholeOrRestore(HANDLE file, std::int64_t offset, std::string_view bytes);

// Writes bytes at the end of the file as it is at the write (the offset
// that stands for the end of file), so that they land behind whatever
// another writer appended meanwhile. A write that the file does not take
// whole is taken back as above; bytes that another writer appended behind
// it stay. Flushed and returns as WriteWholeOrRestore does.
Win32Error AppendWholeOrRestore(HANDLE file, std::string_view bytes);

// Flushes what the file holds, its length and its entry with it, to disk:
// 0, or Windows' code of the failure, which is a failed write.
Win32Error SyncData(HANDLE file);

// Takes back the growth of a torn write that ended at byte end, cutting
// the file back to length, unless the file no longer ends there (bytes
// that another writer appended behind it are never cut off).
void TakeBackTornTail(HANDLE file, std::int64_t length, std::int64_t end);

#endif  // KAVRO_COMMON_FILES_WINDOWS_RESTORING_WRITE_H_
