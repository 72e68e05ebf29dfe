#ifndef KAVRO_COMMON_FILES_POSIX_RESTORING_WRITE_H_
#define KAVRO_COMMON_FILES_POSIX_RESTORING_WRITE_H_

#include <sys/types.h>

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

// Writes bytes at the end of the file in append mode (O_APPEND, for this
// one call: the descriptor's flags are as before afterwards), so that they
// land behind whatever another writer appended meanwhile, lock or no lock,
// and no such writer can land on them. A write that the file does not take
// whole is taken back as above. A file without positions (a FIFO) is
// refused with ESPIPE, as by WriteWholeOrRestore. Synced and returns as
// that does.
int AppendWholeOrRestore(int fd, std::string_view bytes);

// Syncs the file's data (and the length it needs to be read back) to disk:
// 0, or the errno of the failure, which is a failed write.
int SyncData(int fd);

// Syncs the directory's entries to disk, so that a file just created there
// keeps its name after a power cut: 0, or the errno of the failure.
int SyncDirectoryEntries(const char* directory);

// Takes back the growth of a torn write that ended at byte end, cutting
// the file back to length, unless the file no longer ends there: bytes
// that another writer appended behind the torn write are never cut off
// (the torn bytes then stay, as they cannot go without them).
void TakeBackTornTail(int fd, off_t length, off_t end);

#endif  // KAVRO_COMMON_FILES_POSIX_RESTORING_WRITE_H_
