#ifndef KAVRO_COMMON_FILES_FATAL_ERROR_H_
#define KAVRO_COMMON_FILES_FATAL_ERROR_H_

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

// A failing step's address as sysops know it, frozen: its segment made of
// a name (that of the source file the step stood in when the address was
// first given) and its offset a number of its own, whatever moves in the
// code since. The programs' own steps carry theirs.
struct FrozenAddress {
  std::string_view name;
  std::uint_least32_t offset;
};

// The place of a failing step, which its address in the failure report
// names: a name for the segment and a number for the offset. Any call gets
// the place it stands at (the default std::source_location: its source
// file and line); a step with a frozen address gets that.
struct FailurePlace {
  // Implicit, so that a source_location given by default becomes a place.
  constexpr FailurePlace(const std::source_location& where) : name(where.file_name()), offset(where.line()) {}
  constexpr FailurePlace(const FrozenAddress& frozen) : name(frozen.name), offset(frozen.offset) {}

  std::string_view name;  // a source file's (a path, whose last part counts), or a frozen address's
  std::uint_least32_t offset;
};

// What a sysop needs beyond the report's message to act on a failure, for
// the line that standard error gets when it is a log, a journal or a pipe:
// the file as the program opened it, the operating system's own words for
// its refusal, and, where the program refused by a rule of its own (a lock
// held too long, a link or a second name it does not trust, a damaged
// record, a text too long for its record), that rule in a few words. Any
// of them may be empty. The screen's report never shows them.
struct FailureCause {
  std::string file;    // "lognow.txt", "KAVRO.DAT", as opened
  std::string reason;  // strerror's or FormatMessageW's words
  std::string rule;    // "held by another program's lock for 2 s", ...
};

// What ends a program when an operation fails: the failure report's
// message and the failing step's address, and the cause behind them.
// FatalError throws it; the program's top (RunProgram) catches it once
// every file has been closed by its owner on the way up, writes the report
// and ends with status 1.
struct Failure {
  std::string message;  // "Disk full", "Bad record length", ...
  std::string address;  // "XXXX:XXXX", as FailureAddress gives it
  FailureCause cause;
};

// The one failure path of both programs: throws the Failure with the
// message, the cause and the address of the caller's place.
[[noreturn]] void FatalError(std::string_view message, FailureCause cause,
                             FailurePlace where = std::source_location::current());

// The same, for an operation that runs several steps from one call site
// (opening four files, reading seven records): step names the one that
// failed, so that each gets an address of its own.
[[noreturn]] void FatalErrorInStep(std::string_view message, FailureCause cause, const FailurePlace& where,
                                   std::string_view step);

// Stable identification of a failing step, as four hex digits, ':', four:
// the segment stands for the place's name (and the step, if any), the
// offset is its number. The same failure gives the same address in every
// run, on every machine and, for a frozen address, in every version.
std::string FailureAddress(const FailurePlace& where, std::string_view step = {});

#endif  // KAVRO_COMMON_FILES_FATAL_ERROR_H_
