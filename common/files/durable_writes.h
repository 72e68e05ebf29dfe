#ifndef KAVRO_COMMON_FILES_DURABLE_WRITES_H_
#define KAVRO_COMMON_FILES_DURABLE_WRITES_H_

// The steps of the writes that OsFile makes (os_file.h), over the system's
// primitives: each write in one call, synced before it counts as done, so
// that what a program then says is stored survives a power cut.

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/files/file_system.h"

// A record's write: where the file takes fewer bytes than asked, or the
// write or its sync fails, the bytes the file held there and its length
// are put back (a record is the program's own: no other program appends
// to a data file), so a failed write never leaves a torn record.
Status WriteWholeOrRestore(FileSystem& system, FileHandle file, std::int64_t offset, std::string_view bytes);

// The news entry's writes, which never take a byte back (another program
// may have appended behind them without a lock): room for the bytes is
// taken first, so that a full disk or the file size limit refuses them
// whole; only what slips past that (a file system that takes no
// reservation, another writer who took the room meanwhile) leaves part of
// them in the file. What the file holds of the bytes comes back, with the
// refusal where the write or its sync failed.
Wrote WriteWholeAt(FileSystem& system, FileHandle file, std::int64_t offset, std::string_view bytes);
Wrote AppendWhole(FileSystem& system, FileHandle file, std::string_view bytes);

// Takes back the growth of a torn record write that ended at byte end,
// cutting the file back to length, unless the file no longer ends there.
void TakeBackTornTail(FileSystem& system, FileHandle file, std::int64_t length, std::int64_t end);

#endif  // KAVRO_COMMON_FILES_DURABLE_WRITES_H_
