// CurrentDirectory and ProgramDirectory of os_file.h on Windows.

#include <windows.h>

#include <string>

#include "common/files/os_file.h"

std::string CurrentDirectory() {
  const DWORD length = ::GetCurrentDirectoryW(0, nullptr);
  std::wstring wide(length, L'\0');
  const DWORD got = length == 0 ? 0 : ::GetCurrentDirectoryW(length, wide.data());
  // Never an empty name: what can be said of it without one.
  if (got == 0 || got >= length) {
    return "the current directory (Windows error " + std::to_string(::GetLastError()) + ")";
  }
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
