#ifndef KAVRO_COMMON_FILES_POSIX_RESTORING_WRITE_H_
#define KAVRO_COMMON_FILES_POSIX_RESTORING_WRITE_H_

#include <sys/types.h>

#include <cstddef>
#include <string_view>

// Writes bytes at offset in one system call and syncs them to disk
// (fdatasync) before it returns, so that what a program then says is
// stored survives a power cut. When the file takes fewer bytes than asked
// (a full disk), or the write fails after changing the file, or the sync
// fails, the bytes it held there and its length are put back, so a failed
// write never leaves a torn record or half a news entry.
// Returns 0 on success, else the errno of the failure; a short write is
// EFBIG where it stopped at the file size limit, else ENOSPC.
int WriteWholeOrRestore(int fd, off_t offset, std::string_view bytes);

// Where a write that did not go in whole left its bytes: `count` of them
// from byte `at` (all of them when only their sync failed, none when the
// write was refused before it began).
struct Landed {
  off_t at = 0;
  std::size_t count = 0;
};

// The news entry's writes, which never take a byte back: another program
// may append to the news file without any lock, and whatever it put behind
// the entry would go with the entry's bytes. Room for the bytes is taken
// first (fallocate, keeping the file's length), and a write that would
// cross the file size limit is refused, so that a full disk or the limit
// leaves the file as it was; only what slips past that (a file system that
// takes no reservation, another writer who took the room meanwhile) leaves
// part of the bytes in the file. Synced as WriteWholeOrRestore is; 0, or
// the errno of the failure (a short write is ENOSPC, or EFBIG at the
// limit), with `landed` telling what the file holds of the bytes.
// WriteWholeAt writes at offset (over the news file's end-of-file mark);
// AppendWhole at the end of the file in append mode (O_APPEND, for this
// one call: the descriptor's flags are as before afterwards), so that the
// bytes land behind whatever another writer appended meanwhile, lock or no
// lock, and no such writer can land on them. A file without positions (a
// FIFO) is refused with ESPIPE.
int WriteWholeAt(int fd, off_t offset, std::string_view bytes, Landed& landed);
int AppendWhole(int fd, std::string_view bytes, Landed& landed);

// Syncs the file's data (and the length it needs to be read back) to disk:
// 0, or the errno of the failure, which is a failed write.
int SyncData(int fd);

// Syncs the directory's entries to disk, so that a file just created there
// keeps its name after a power cut: 0, or the errno of the failure.
int SyncDirectoryEntries(const char* directory);

// Takes back the growth of a torn record write that ended at byte end,
// cutting the file back to length, unless the file no longer ends there.
// Only for a data file, which no other program appends to: a news file is
// never cut (AppendWhole).
void TakeBackTornTail(int fd, off_t length, off_t end);

#endif  // KAVRO_COMMON_FILES_POSIX_RESTORING_WRITE_H_
