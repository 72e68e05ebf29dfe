#ifndef KAVRO_COMMON_FILES_WINDOWS_WIN32_CODES_H_
#define KAVRO_COMMON_FILES_WINDOWS_WIN32_CODES_H_

#include <cstdint>

// GetLastError's codes, as the Windows file layer keeps them.
using Win32Error = std::uint32_t;

// ERROR_DISK_QUOTA_EXCEEDED, which MinGW-w64's headers lack.
inline constexpr Win32Error kDiskQuotaExceeded = 1295;

#endif  // KAVRO_COMMON_FILES_WINDOWS_WIN32_CODES_H_
