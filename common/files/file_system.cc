#include "common/files/file_system.h"

#include <utility>

#include "common/files/system_codes.h"

void Held::Reset() {
  if (handle_ == kNoFile) return;
  [[maybe_unused]] const Status closed = system_->Close(std::exchange(handle_, kNoFile));
}

Held& Held::operator=(Held&& other) noexcept {
  if (this != &other) {
    Reset();
    system_ = other.system_;
    handle_ = std::exchange(other.handle_, kNoFile);
  }
  return *this;
}

OsError FileSystem::Refusal(OsError::Is is, const char* rule) const {
  OsError refusal = OpenError(CodeSaying(is), rule);
  refusal.is = is;
  return refusal;
}
