/*
 * Builds handle release, reads that outlast short ones, and the layer's own refusals on each
 * system's virtual primitives.
 */
#include "common/files/file_system.h"

#include <utility>

#include "common/files/system_codes.h"

void Held::Give(FileHandle handle) const { [[maybe_unused]] const Status closed = system_->Close(handle); }

Result<std::size_t> FileSystem::ReadAt(FileHandle file, std::int64_t offset, void* bytes, std::size_t size) {
  auto* into = static_cast<char*>(bytes);
  std::size_t got = 0;
  while (got < size) {
    const Result<std::size_t> read =
        ReadSomeAt(file, offset + static_cast<std::int64_t>(got), into + got, size - got);
    // An error after earlier chunks loses their count, though their bytes are already in the
    // buffer.
    if (!read) return read;
    if (*read == 0) break;
    got += *read;
  }
  return got;
}

OsError FileSystem::Refusal(OsError::Is is, const char* rule) const {
  OsError refusal = OpenError(CodeSaying(is), rule);
  // Set last, so the caller's `is` stands whatever OpenError made of the code.
  refusal.is = is;
  return refusal;
}
