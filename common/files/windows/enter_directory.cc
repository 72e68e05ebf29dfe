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

std::string CurrentDirectory() {
  const DWORD length = ::GetCurrentDirectoryW(0, nullptr);
  if (length == 0) return "";
  std::wstring wide(length, L'\0');
  const DWORD got = ::GetCurrentDirectoryW(length, wide.data());
  if (got == 0 || got >= length) return "";
  wide.resize(got);
  // In UTF-8, as the redirected output's text is.
  const int size =
      ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(got), nullptr, 0, nullptr, nullptr);
  std::string name(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(got), name.data(), size, nullptr,
                          nullptr);
  }
  return name;
}

std::string ProgramDirectory() {
  wchar_t path[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return "";
  std::wstring wide(path, length);
  const auto slash = wide.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return "";
  wide.resize(slash);
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
  std::string name(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), name.data(), size, nullptr,
                          nullptr);
  }
  return name;
}
