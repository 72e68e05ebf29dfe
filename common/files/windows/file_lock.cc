#include "common/files/windows/file_lock.h"

namespace {

OVERLAPPED LockStart() {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(kLockOffset);
  at.OffsetHigh = static_cast<DWORD>(kLockOffset >> 32);
  return at;
}

constexpr DWORD kLengthLow = static_cast<DWORD>(kLockLength);
constexpr DWORD kLengthHigh = static_cast<DWORD>(kLockLength >> 32);

}  // namespace

Win32Error TryLockForWriting(HANDLE file) {
  OVERLAPPED at = LockStart();
  if (::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, kLengthLow, kLengthHigh,
                   &at)) {
    return 0;
  }
  return ::GetLastError();
}

void UnlockFile(HANDLE file) {
  OVERLAPPED at = LockStart();
  ::UnlockFileEx(file, 0, kLengthLow, kLengthHigh, &at);
}
