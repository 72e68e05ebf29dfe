#ifndef KAVRO_COMMON_FILES_WINDOWS_OPEN_FILES_H_
#define KAVRO_COMMON_FILES_WINDOWS_OPEN_FILES_H_

#include <windows.h>

#include <string>

#include "common/files/windows/error_kinds.h"

// Opens a file of the game the way both programs do on Windows: the name
// as UTF-16, in the default sharing mode (others may read and write it
// too, FILE_SHARE_READ | FILE_SHARE_WRITE), a handle that no program this
// one starts inherits. Windows finds the name in any case.
//
// Only a file on disk is opened: a directory or a device is refused
// (ERROR_ACCESS_DENIED). The name is judged before its file is opened,
// through a handle that opens nothing (attributes and owner only), which is
// then opened again with the access asked for (ReOpenFile), so a name
// changed meanwhile does not get past the rules (link_rules.h):
// - a symbolic link or junction is followed one component at a time, and
//   every link met on the way (to a folder as well as to a file) is judged
//   as the name's own is (WayJudge): a link of someone not trusted leads
//   only to something of its owner's, and a trusted one lends nothing to
//   what lies beyond it; each link and folder on the way is held at its
//   name (HoldName) until the very file judged at the end is open. A link
//   refused, or one that leads nowhere or to a folder, fails the open
//   (ERROR_ACCESS_DENIED, ERROR_FILE_NOT_FOUND);
// - a file with a second name is refused (ERROR_ACCESS_DENIED), whoever
//   owns it, the program's own user included (MayOpenFileWithNames), at
//   the end of a link as in the game folder.
// creating: the file is created and must not exist (CREATE_NEW), never
// through a link: a link of that name, even one that leads nowhere, makes
// the creation fail (ERROR_FILE_EXISTS).
//
// Returns the handle, or INVALID_HANDLE_VALUE and the reason in error;
// where one of the rules refused, `rule` (if given) says which, in the
// words of the diagnostic line (OsError::rule), else it is left empty.
HANDLE OpenGameFile(const std::string& name, DWORD access, bool creating, Win32Error& error,
                    std::string* rule = nullptr);

// Makes the folder that a command line names (UTF-8, relative to the
// current folder) the current one: its way is walked from its root by the
// same rules (every link on it judged, and in a folder that others may
// change, none followed to what is not the folder owner's), and entered
// while every link and folder on it is held at its name, so that the
// current folder is the very folder judged. 0, or the reason
// (ERROR_DIRECTORY for a file), with `rule` (if given) set where a rule
// refused.
Win32Error EnterGameFolder(const std::string& name, std::string* rule = nullptr);

// Holds the entry `name` in place (the entry itself, a link not followed):
// while the handle is open nobody can remove it or rename another file or
// link over it. The entry must still be what `judged` stands for; else
// (ERROR_ACCESS_DENIED), or where it cannot be held (another program has
// it open to delete or rename it: ERROR_SHARING_VIOLATION), returns
// INVALID_HANDLE_VALUE and the reason in error.
HANDLE HoldName(const std::wstring& name, HANDLE judged, Win32Error& error);

#endif  // KAVRO_COMMON_FILES_WINDOWS_OPEN_FILES_H_
