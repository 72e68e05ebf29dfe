#ifndef KAVRO_COMMON_FILES_WINDOWS_HELD_NAMES_H_
#define KAVRO_COMMON_FILES_WINDOWS_HELD_NAMES_H_

#include <windows.h>

#include <string>

#include "common/files/os_error.h"

// Holds the entry `name` in place (the entry itself, a link not followed):
// while the handle is open nobody can remove it or rename another file or
// link over it. The entry must still be what `judged` stands for; else
// (ERROR_ACCESS_DENIED), or where it cannot be held (another program has
// it open to delete or rename it: ERROR_SHARING_VIOLATION), the refusal.
Result<HANDLE> HoldName(const std::wstring& name, HANDLE judged);

#endif  // KAVRO_COMMON_FILES_WINDOWS_HELD_NAMES_H_
