#include "common/files/posix/errno_kinds.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "common/files/posix/file_lock.h"

namespace {
// Another program holds the file: DOS called this a sharing violation.
bool IsSharingRefusal(int error) {
  return error == EAGAIN || error == EWOULDBLOCK || error == ETXTBSY || error == EBUSY;
}

using Kind = OsError::Kind;
}  // namespace

OsError OpenError(int error, std::string rule) {
  if (IsSharingRefusal(error)) return {error, Kind::kHeldElsewhere, std::move(rule)};
  // The directory or the file system can take no further entry.
  if (error == ENOSPC || error == EDQUOT || error == EMLINK) {
    return {error, Kind::kNoRoomForEntry, std::move(rule)};
  }
  return {error, Kind::kOther, std::move(rule)};
}

OsError ReadError(int error) {
  if (IsSharingRefusal(error)) return {error, Kind::kHeldElsewhere, {}};
  return {error, Kind::kOther, {}};
}

OsError WriteError(int error) {
  if (error == 0 || error == ENOSPC || error == EDQUOT || error == EFBIG) return {error, Kind::kDiskFull, {}};
  if (IsSharingRefusal(error)) return {error, Kind::kHeldElsewhere, {}};
  return {error, Kind::kOther, {}};
}

OsError LockError(int error) {
  return {error, IsLockHeldElsewhere(error) ? Kind::kHeldElsewhere : Kind::kOther, {}};
}

std::string SystemReason(const OsError& error) {
  // A write that stored fewer bytes than asked, without a code of its own.
  if (error.code == 0) return error.kind == Kind::kDiskFull ? std::strerror(ENOSPC) : "";
  return std::strerror(error.code);
}
