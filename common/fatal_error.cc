#include "common/fatal_error.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/fd_io.h"
#include "common/open_files.h"
#include "common/program_exit.h"

namespace {

constexpr std::size_t kModuleNameLength = 8;

std::string& ModuleName() {
  static std::string name = "KAVROCFG";
  return name;
}

FailureHooks& Hooks() {
  static FailureHooks hooks;
  return hooks;
}

// Straight to the descriptor: the report must not wait in a buffer that the
// end of the program might never flush.
void WriteReport(std::string_view text) { WriteAll(STDOUT_FILENO, text); }

// FNV-1a, folded to 16 bits: the same text gives the same segment in every
// build and on every machine.
class Hash16 {
 public:
  void Add(std::string_view text) {
    for (char c : text) {
      h_ ^= static_cast<unsigned char>(c);
      h_ *= 16777619u;
    }
  }
  std::uint16_t Value() const { return static_cast<std::uint16_t>(h_ ^ (h_ >> 16)); }

 private:
  std::uint32_t h_ = 2166136261u;
};

[[noreturn]] void Report(std::string_view message, const std::string& address) {
  if (Hooks().beforeReport) Hooks().beforeReport();
  std::string report = "\r\n";
  report += message;
  report += " in ";
  report += "module ";
  report += ModuleName();
  report += " at address ";
  report += address;
  report += "\r\n";
  WriteReport(report);
  CloseAllOpenFiles();
  if (Hooks().interactive && Hooks().interactive()) {
    WriteReport("\r\n");
    WriteReport("Hit any key to return to system");
    if (Hooks().waitForKey) Hooks().waitForKey();
    WriteReport("\r\n");
  }
  throw ProgramExit{};
}

}  // namespace

void SetModuleName(std::string_view name) {
  std::string padded(name.substr(0, kModuleNameLength));
  padded.resize(kModuleNameLength, ' ');
  ModuleName() = padded;
}

void SetFailureHooks(FailureHooks hooks) { Hooks() = std::move(hooks); }

std::string FailureAddress(const std::source_location& where, std::string_view step) {
  // The file's name, not its path, which differs between machines.
  std::string_view file = where.file_name();
  if (auto slash = file.find_last_of('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
  Hash16 segment;
  segment.Add(file);
  if (!step.empty()) {
    segment.Add(std::string_view("\0", 1));
    segment.Add(step);
  }
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04X:%04X", static_cast<unsigned>(segment.Value()),
                static_cast<unsigned>(where.line() & 0xFFFFu));
  return buffer;
}

void FatalError(std::string_view message, std::source_location where) {
  Report(message, FailureAddress(where));
}

void FatalErrorInStep(std::string_view message, const std::source_location& where, std::string_view step) {
  Report(message, FailureAddress(where, step));
}
