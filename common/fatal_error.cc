#include "common/fatal_error.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/open_files.h"
#include "common/program_exit.h"

namespace {

std::string& ModuleName() {
  static std::string name = "KAVROCFG";
  return name;
}

FailureHooks& Hooks() {
  static FailureHooks hooks;
  return hooks;
}

void WriteAll(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
    if (n <= 0) return;  // nowhere left to report to
    text.remove_prefix(static_cast<size_t>(n));
  }
}

// FNV-1a, so that the same file gives the same segment in every build.
std::uint16_t Hash16(std::string_view text) {
  std::uint32_t h = 2166136261u;
  for (char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  return static_cast<std::uint16_t>(h ^ (h >> 16));
}

}  // namespace

void SetModuleName(std::string_view name) { ModuleName() = std::string(name); }

void SetFailureHooks(FailureHooks hooks) { Hooks() = std::move(hooks); }

std::string FailureAddress(const std::source_location& where) {
  // Segment: the source file's name (not its path, which differs between
  // machines); offset: the line of the call.
  std::string_view file = where.file_name();
  if (auto slash = file.find_last_of('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04X:%04X", Hash16(file), where.line() & 0xFFFFu);
  return buffer;
}

void FatalError(std::string_view message, std::source_location where) {
  if (Hooks().beforeReport) Hooks().beforeReport();
  std::string report = "\r\n";
  report += message;
  report += " in module ";
  report += ModuleName();
  report += " at address ";
  report += FailureAddress(where);
  report += "\r\n";
  WriteAll(report);
  CloseAllOpenFiles();
  if (Hooks().interactive && Hooks().interactive()) {
    WriteAll("\r\nHit any key to return to system");
    if (Hooks().waitForKey) Hooks().waitForKey();
    WriteAll("\r\n");
  }
  throw ProgramExit{};
}
