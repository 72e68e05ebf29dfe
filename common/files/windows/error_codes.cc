// What GetLastError's codes say (system_codes.h), and their words.

#include <windows.h>

#include <string>

#include "common/files/system_codes.h"
#include "common/files/windows/win32_codes.h"

namespace {

using Is = OsError::Is;
using Kind = OsError::Kind;

struct Saying {
  Win32Error code;
  Is is;
};

// The first code that says a thing is the one a refusal of that kind
// gives: a directory in place of a file is refused as access is.
// ERROR_CANNOT_MAKE: a full root directory of a FAT disk.
constexpr Saying kSayings[] = {
    {ERROR_FILE_NOT_FOUND, Is::kMissing},
    {ERROR_PATH_NOT_FOUND, Is::kMissing},
    {ERROR_INVALID_NAME, Is::kMissing},
    {ERROR_BAD_PATHNAME, Is::kMissing},
    {ERROR_FILE_EXISTS, Is::kExists},
    {ERROR_ALREADY_EXISTS, Is::kExists},
    {ERROR_DIRECTORY, Is::kNotADirectory},
    {ERROR_CANT_RESOLVE_FILENAME, Is::kTooManyLinks},
    {ERROR_ACCESS_DENIED, Is::kDenied},
    {ERROR_ACCESS_DENIED, Is::kADirectory},
    {ERROR_SHARING_VIOLATION, Is::kHeldElsewhere},
    {ERROR_LOCK_VIOLATION, Is::kLockHeld},
    {ERROR_DISK_FULL, Is::kFull},
    {ERROR_HANDLE_DISK_FULL, Is::kFull},
    {kDiskQuotaExceeded, Is::kFull},
    {ERROR_CANNOT_MAKE, Is::kDirectoryFull},
    {ERROR_FILE_TOO_LARGE, Is::kTooLarge},
    {ERROR_CANT_ACCESS_FILE, Is::kOther},
};

}  // namespace

OsError::Is WhatTheCodeSays(int code) {
  for (const Saying& saying : kSayings) {
    if (saying.code == static_cast<Win32Error>(code)) return saying.is;
  }
  return Is::kOther;
}

int CodeSaying(OsError::Is is) {
  for (const Saying& saying : kSayings) {
    if (saying.is == is) return static_cast<int>(saying.code);
  }
  return ERROR_CANT_ACCESS_FILE;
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
