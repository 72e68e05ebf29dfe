#ifndef KAVRO_COMMON_FATAL_ERROR_H_
#define KAVRO_COMMON_FATAL_ERROR_H_

#include <functional>
#include <source_location>
#include <string>
#include <string_view>

// The one failure path of both programs: writes
//   CR LF <message> " in module " <module name> " at address " XXXX:XXXX CR LF
// to standard output, closes every open file, waits for a key when standard
// input and output are both terminals, and ends the program with status 0
// (by throwing ProgramExit, which the program's main catches).
[[noreturn]] void FatalError(std::string_view message,
                             std::source_location where = std::source_location::current());

// The same, for an operation that runs several steps from one call site
// (opening four files, reading seven records): step names the one that
// failed, so that each gets an address of its own.
[[noreturn]] void FatalErrorInStep(std::string_view message, const std::source_location& where,
                                   std::string_view step);

// "KAVROCFG", or "KAVRO" and three spaces; always 8 characters (a shorter
// name is filled with spaces).
void SetModuleName(std::string_view name);

// Stable identification of a failing step, as four hex digits, ':', four:
// the segment stands for the calling source file (and the step, if any),
// the offset is the line of the call. The same failure gives the same
// address in every run and on every machine.
std::string FailureAddress(const std::source_location& where, std::string_view step = {});

// What the console layer lends the failure path: bring the screen up to
// date before the report, and wait for one key after it. Unset hooks do
// nothing (tests, redirected streams).
struct FailureHooks {
  std::function<void()> beforeReport;
  std::function<bool()> interactive;  // standard input and output both terminals
  std::function<void()> waitForKey;   // pause, discard type-ahead, one key, no echo
};
void SetFailureHooks(FailureHooks hooks);

#endif  // KAVRO_COMMON_FATAL_ERROR_H_
