#ifndef KAVRO_COMMON_PROGRAM_OUTPUT_FAILURE_H_
#define KAVRO_COMMON_PROGRAM_OUTPUT_FAILURE_H_

#include <string_view>

// The exit status once the run's own work is done (a post made, a record
// stored): where a write to standard output or standard error failed (a
// full disk under a log, /dev/full, the file size limit; not a reader that
// has gone away, FailedWrite), the run is a failure, status 1 (a usage
// error keeps its 2), and the stream that still takes a line is told which
// one failed and why:
//   KAVRO: standard output: No space left on device (lines of the run were lost)
int StatusAfterOutput(std::string_view programName, int status);

#endif  // KAVRO_COMMON_PROGRAM_OUTPUT_FAILURE_H_
