#include "common/files/os_errors.h"

#include <cerrno>

namespace {
// Another program holds the file: DOS called this a sharing violation.
bool IsSharingRefusal(int error) {
  return error == EAGAIN || error == EWOULDBLOCK || error == ETXTBSY || error == EBUSY;
}
}  // namespace

std::string_view OpenFailureMessage(int error) {
  if (IsSharingRefusal(error)) return "Permission denied";
  // The directory or the file system can take no further entry.
  if (error == ENOSPC || error == EDQUOT || error == EMLINK) return "Too many files";
  return "Path/File access error";
}

std::string_view ReadFailureMessage(int error) {
  if (IsSharingRefusal(error)) return "Permission denied";
  return "Path/File access error";
}

std::string_view WriteFailureMessage(int error) {
  if (error == 0 || error == ENOSPC || error == EDQUOT || error == EFBIG) return "Disk full";
  if (IsSharingRefusal(error)) return "Permission denied";
  return "Path/File access error";
}
