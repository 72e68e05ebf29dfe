#include "common/files/windows/error_kinds.h"

#include <windows.h>

namespace {

using Kind = OsError::Kind;

OsError Of(Win32Error error, Kind kind) { return {static_cast<int>(error), kind}; }

// Another program holds the file: it opened it without sharing, or holds a
// lock on the bytes.
bool IsSharingRefusal(Win32Error error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// The disk or the user's quota can take no more.
bool IsNoRoom(Win32Error error) {
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL || error == kDiskQuotaExceeded;
}

}  // namespace

OsError OpenError(Win32Error error) {
  if (IsSharingRefusal(error)) return Of(error, Kind::kHeldElsewhere);
  // The directory (ERROR_CANNOT_MAKE: a full root directory of a FAT disk)
  // or the disk can take no further entry.
  if (error == ERROR_CANNOT_MAKE || IsNoRoom(error)) return Of(error, Kind::kNoRoomForEntry);
  // Too many open files (ERROR_TOO_MANY_OPEN_FILES) among the rest.
  return Of(error, Kind::kOther);
}

OsError ReadError(Win32Error error) {
  if (IsSharingRefusal(error)) return Of(error, Kind::kHeldElsewhere);
  return Of(error, Kind::kOther);
}

OsError WriteError(Win32Error error) {
  if (error == 0 || IsNoRoom(error) || error == ERROR_FILE_TOO_LARGE) return Of(error, Kind::kDiskFull);
  if (IsSharingRefusal(error)) return Of(error, Kind::kHeldElsewhere);
  return Of(error, Kind::kOther);
}

OsError LockError(Win32Error error) {
  return Of(error, error == ERROR_LOCK_VIOLATION ? Kind::kHeldElsewhere : Kind::kOther);
}
