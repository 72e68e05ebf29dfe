#include "common/files/fatal_error.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

namespace {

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

}  // namespace

std::string FailureAddress(const FailurePlace& where, std::string_view step) {
  // A file's name, not its path, which differs between machines.
  std::string_view name = where.name;
  if (auto slash = name.find_last_of('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  Hash16 segment;
  segment.Add(name);
  if (!step.empty()) {
    segment.Add(std::string_view("\0", 1));
    segment.Add(step);
  }
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04X:%04X", static_cast<unsigned>(segment.Value()),
                static_cast<unsigned>(where.offset & 0xFFFFu));
  return buffer;
}

void FatalError(std::string_view message, FailureCause cause, FailurePlace where) {
  throw Failure{std::string(message), FailureAddress(where), std::move(cause)};
}

void FatalErrorInStep(std::string_view message, FailureCause cause, const FailurePlace& where,
                      std::string_view step) {
  throw Failure{std::string(message), FailureAddress(where, step), std::move(cause)};
}
