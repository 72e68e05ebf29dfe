#ifndef KAVRO_COMMON_FILES_OS_ERRORS_H_
#define KAVRO_COMMON_FILES_OS_ERRORS_H_

#include <string_view>

#include "common/files/os_file.h"

// The one place where the operating system's refusals become the messages
// of the failure report: "Permission denied" when another program holds
// the file, "Too many files" when no further entry fits, "Disk full",
// "Path/File access error" for anything else.
std::string_view FailureMessage(const OsError& error);

#endif  // KAVRO_COMMON_FILES_OS_ERRORS_H_
