#ifndef KAVRO_COMMON_FILES_OS_ERRORS_H_
#define KAVRO_COMMON_FILES_OS_ERRORS_H_

#include <string_view>

#include "common/files/fatal_error.h"
#include "common/files/os_file.h"

// The one place where the operating system's refusals become the messages
// of the failure report: "Permission denied" when another program holds
// the file, "Too many files" when no further entry fits, "Disk full",
// "Path/File access error" for anything else.
std::string_view FailureMessage(const OsError& error);

// The cause a failure on the named file (as the program opened it) reports
// beside its message: the system's reason and the rule, if any, that
// refused.
[[gnu::cold]] FailureCause CauseOf(std::string_view fileName, const OsError& error);

// The cause of a failed open of the named file: where the file was missing
// and could not be made, the directory is what to fix, so that is named,
// with the file it could not make there.
[[gnu::cold]] FailureCause CauseOf(const OpenedFile& opened);

#endif  // KAVRO_COMMON_FILES_OS_ERRORS_H_
