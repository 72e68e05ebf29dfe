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

// Where a write that did not go in whole left its bytes: `count` of them
// from byte `at` (all of them when only their flush failed, none when the
// write was refused before it began).
struct Landed {
  std::int64_t at = 0;
  std::size_t count = 0;
};

// The news entry's writes, which never take a byte back: another program
// may append to the news file without any lock (the news file's lock lies
// beyond its end), and whatever it put behind the entry would go with the
// entry's bytes. Room for the bytes is taken first (the file's allocation
// grown, its length kept), so that a full disk leaves the file as it was;
// only what slips past that (another writer who took the room meanwhile)
// leaves part of the bytes in the file. Flushed as WriteWholeOrRestore is;
// 0, or Windows' code of the failure (a short count is ERROR_DISK_FULL),
// with `landed` telling what the file holds of the bytes. WriteWholeAt
// writes at offset (over the news file's end-of-file mark); AppendWhole at
// the end of the file as it is at the write (the offset that stands for
// the end of file), so that the bytes land behind whatever another writer
// appended meanwhile.
Win32Error WriteWholeAt(HANDLE file, std::int64_t offset, std::string_view bytes, Landed& landed);
Win32Error AppendWhole(HANDLE file, std::string_view bytes, Landed& landed);

// Flushes what the file holds, its length and its entry with it, to disk:
// 0, or Windows' code of the failure, which is a failed write.
Win32Error SyncData(HANDLE file);

// Takes back the growth of a torn record write that ended at byte end,
// cutting the file back to length, unless the file no longer ends there.
// Only for a data file, which no other program appends to: a news file is
// never cut (AppendWhole).
void TakeBackTornTail(HANDLE file, std::int64_t length, std::int64_t end);

#endif  // KAVRO_COMMON_FILES_WINDOWS_RESTORING_WRITE_H_
