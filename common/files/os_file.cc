#include "common/files/os_file.h"

#include <utility>

#include "common/files/durable_writes.h"

Result<std::int64_t> OsFile::Size() const { return system().Size(file_.get()); }

Result<std::size_t> OsFile::ReadAt(std::int64_t offset, void* bytes, std::size_t size) const {
  return system().ReadAt(file_.get(), offset, bytes, size);
}

Status OsFile::WriteWholeOrRestore(std::int64_t offset, std::string_view bytes) {
  return ::WriteWholeOrRestore(system(), file_.get(), offset, bytes);
}

Wrote OsFile::WriteWholeAt(std::int64_t offset, std::string_view bytes) {
  return ::WriteWholeAt(system(), file_.get(), offset, bytes);
}

Wrote OsFile::AppendWhole(std::string_view bytes) { return ::AppendWhole(system(), file_.get(), bytes); }

Status OsFile::TryLockForWriting() { return system().TryLock(file_.get()); }

void OsFile::Unlock() { system().Unlock(file_.get()); }

Status OsFile::Close() {
  if (!IsOpen()) return std::nullopt;
  // Closing gives back any lock on the file.
  return system().Close(file_.release());
}
