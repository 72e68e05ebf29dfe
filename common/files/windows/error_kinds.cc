#include "common/files/windows/error_kinds.h"

#include <windows.h>

#include <string>
#include <utility>

namespace {

using Kind = OsError::Kind;

OsError Of(Win32Error error, Kind kind) {
  OsError refusal;
  refusal.code = static_cast<int>(error);
  refusal.kind = kind;
  return refusal;
}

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

OsError OpenError(Win32Error error, std::string rule) {
  OsError refusal = Of(error, Kind::kOther);
  refusal.rule = std::move(rule);
  if (IsSharingRefusal(error)) {
    refusal.kind = Kind::kHeldElsewhere;
  } else if (error == ERROR_CANNOT_MAKE || IsNoRoom(error)) {
    // The directory (ERROR_CANNOT_MAKE: a full root directory of a FAT
    // disk) or the disk can take no further entry.
    refusal.kind = Kind::kNoRoomForEntry;
  }
  // Too many open files (ERROR_TOO_MANY_OPEN_FILES) among the rest.
  return refusal;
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

std::string SystemReason(const OsError& error) {
  // A write that stored fewer bytes than asked, without a code of its own.
  const DWORD code =
      error.code == 0 && error.kind == Kind::kDiskFull ? ERROR_DISK_FULL : static_cast<DWORD>(error.code);
  if (code == 0) return "";
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string reason;
  if (length > 0) {
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    reason.resize(static_cast<std::size_t>(size));
    ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), reason.data(), size, nullptr, nullptr);
  }
  if (text != nullptr) ::LocalFree(text);
  for (char& c : reason) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  // One line, as the diagnostic line takes it: without the line end and the
  // full stop that Windows' texts end in.
  while (!reason.empty() &&
         (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ' || reason.back() == '.')) {
    reason.pop_back();
  }
  if (reason.empty()) reason = "error " + std::to_string(code);
  return reason;
}
