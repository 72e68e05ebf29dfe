#ifndef KAVRO_COMMON_FILES_OS_ERRORS_H_
#define KAVRO_COMMON_FILES_OS_ERRORS_H_

#include <string_view>

// The one place where the operating system's reasons become the messages of
// the failure report.

// A file could not be opened or created (errno of the last attempt).
std::string_view OpenFailureMessage(int error);
// A read was refused.
std::string_view ReadFailureMessage(int error);
// A write was refused; a write that stored fewer bytes than asked is
// WriteFailureMessage(0), "Disk full".
std::string_view WriteFailureMessage(int error);

#endif  // KAVRO_COMMON_FILES_OS_ERRORS_H_
