#include "common/files/durable_writes.h"

#include <algorithm>
#include <string>

namespace {

// What the range from offset holds now, so that it can be put back; empty
// where it cannot be read (a write-only handle: a torn overwrite of
// existing bytes then stays, but a grown file still gets its length back).
std::string Previous(FileSystem& system, FileHandle file, std::int64_t before, std::int64_t offset,
                     std::size_t size) {
  std::string previous;
  if (offset >= before) return previous;
  previous.resize(static_cast<std::size_t>(std::min<std::int64_t>(before - offset, size)));
  const Result<std::size_t> got = system.ReadAt(file, offset, previous.data(), previous.size());
  previous.resize(got ? *got : 0);
  return previous;
}

// A news write's bytes, once all of them are in the file, synced.
Wrote Synced(FileSystem& system, FileHandle file, std::string_view bytes, Wrote wrote) {
  if (!wrote.error && wrote.count == bytes.size()) wrote.error = system.Sync(file);
  return wrote;
}

}  // namespace

Status WriteWholeOrRestore(FileSystem& system, FileHandle file, std::int64_t offset, std::string_view bytes) {
  const Result<std::int64_t> before = system.Size(file);
  if (!before) return before.error();
  const std::string previous = Previous(system, file, *before, offset, bytes.size());
  Wrote wrote = system.WriteAt(file, offset, bytes);
  // A whole write's only failure is its sync's.
  if (!wrote.error && wrote.count == bytes.size()) {
    wrote.error = system.Sync(file);
    if (!wrote.error) return std::nullopt;
  }
  // Overwriting bytes that exist needs no new space, so this write fits.
  if (wrote.count > 0 && !previous.empty()) {
    [[maybe_unused]] const Wrote back = system.WriteAt(file, offset, previous);
  }
  // The file may have grown to where the write stopped, or only up to its
  // offset (the gap) before it failed.
  const std::int64_t end = offset + static_cast<std::int64_t>(wrote.count);
  if (end > *before) TakeBackTornTail(system, file, *before, end);
  return wrote.error;
}

Wrote WriteWholeAt(FileSystem& system, FileHandle file, std::int64_t offset, std::string_view bytes) {
  const Result<std::int64_t> size = system.Size(file);
  if (!size) return {offset, 0, size.error()};
  const std::int64_t end = offset + static_cast<std::int64_t>(bytes.size());
  if (Status refused = system.TakeRoom(file, *size, end)) return {offset, 0, std::move(refused)};
  return Synced(system, file, bytes, system.WriteAt(file, offset, bytes));
}

Wrote AppendWhole(FileSystem& system, FileHandle file, std::string_view bytes) {
  const Result<std::int64_t> size = system.Size(file);
  if (!size) return {0, 0, size.error()};
  const std::int64_t end = *size + static_cast<std::int64_t>(bytes.size());
  if (Status refused = system.TakeRoom(file, *size, end)) return {*size, 0, std::move(refused)};
  return Synced(system, file, bytes, system.Append(file, bytes));
}

void TakeBackTornTail(FileSystem& system, FileHandle file, std::int64_t length, std::int64_t end) {
  const Result<std::int64_t> now = system.Size(file);
  if (now && *now == end) system.Cut(file, length);
}
