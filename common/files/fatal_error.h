#ifndef KAVRO_COMMON_FILES_FATAL_ERROR_H_
#define KAVRO_COMMON_FILES_FATAL_ERROR_H_

#include <source_location>
#include <string>
#include <string_view>

// What ends a program when an operation fails: the failure report's
// message and the failing step's address. FatalError throws it; the
// program's top (RunProgram) catches it once every file has been closed by
// its owner on the way up, writes the report and ends with status 0.
struct Failure {
  std::string message;  // "Disk full", "Bad record length", ...
  std::string address;  // "XXXX:XXXX", as FailureAddress gives it
};

// The one failure path of both programs: throws the Failure with the
// message and the address of the caller's place.
[[noreturn]] void FatalError(std::string_view message,
                             std::source_location where = std::source_location::current());

// The same, for an operation that runs several steps from one call site
// (opening four files, reading seven records): step names the one that
// failed, so that each gets an address of its own.
[[noreturn]] void FatalErrorInStep(std::string_view message, const std::source_location& where,
                                   std::string_view step);

// Stable identification of a failing step, as four hex digits, ':', four:
// the segment stands for the calling source file (and the step, if any),
// the offset is the line of the call. The same failure gives the same
// address in every run and on every machine.
std::string FailureAddress(const std::source_location& where, std::string_view step = {});

#endif  // KAVRO_COMMON_FILES_FATAL_ERROR_H_
