#include "common/files/file_system.h"

#include <utility>

#include "common/files/system_codes.h"

void Held::Give(FileHandle handle) const { [[maybe_unused]] const Status closed = system_->Close(handle); }

OsError FileSystem::Refusal(OsError::Is is, const char* rule) const {
  OsError refusal = OpenError(CodeSaying(is), rule);
  refusal.is = is;
  return refusal;
}
