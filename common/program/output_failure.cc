#include "common/program/output_failure.h"

#include <cstring>
#include <string>

#include "common/plain/fd_io.h"
#include "common/plain/line_end.h"

namespace {

constexpr int kOutput = 1;
constexpr int kError = 2;

}  // namespace

int StatusAfterOutput(std::string_view programName, int status) {
  for (const int stream : {kOutput, kError}) {
    const int error = FailedWrite(stream);
    if (error == 0) continue;
    const int other = stream == kOutput ? kError : kOutput;
    if (FailedWrite(other) == 0) {
      WriteAll(other, std::string(programName) +
                          (stream == kOutput ? ": standard output: " : ": standard error: ") +
                          std::strerror(error) + " (lines of the run were lost)" + std::string(kLineEnd));
    }
    if (status == 0) status = 1;
  }
  return status;
}
