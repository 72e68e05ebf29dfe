// EnterDirectory of os_file.h on Windows.

#include <windows.h>

#include <string>

#include "common/files/os_file.h"

std::optional<std::string> EnterDirectory(const std::string& name) {
  // The name as the command line layer gives it: UTF-8, from the
  // program's UTF-16 command line.
  const int length =
      ::MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) {
    ::MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), wide.data(), length);
  }
  if (!wide.empty() && ::SetCurrentDirectoryW(wide.c_str())) return std::nullopt;
  const DWORD error = wide.empty() ? ERROR_PATH_NOT_FOUND : ::GetLastError();
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return "No such directory";
    case ERROR_DIRECTORY:
      return "Not a directory";
    case ERROR_ACCESS_DENIED:
      return "Permission denied";
    default:
      return "Cannot enter it (Windows error " + std::to_string(error) + ")";
  }
}
