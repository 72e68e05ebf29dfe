#ifndef KAVRO_COMMON_FILES_OS_ERROR_H_
#define KAVRO_COMMON_FILES_OS_ERROR_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// Why the operating system refused: its own code (errno on POSIX,
// GetLastError's value on Windows), the kind of refusal and what it says of
// the name. The failure report's message is chosen from the kind alone
// (FailureMessage, os_errors.h), so that every system's codes come to the
// same messages; the kind and the file layer's decisions (create a missing
// file, open a name made meanwhile) go by what the code says (`is`), so
// that they are written once (system_codes.h).
// Where the file layer itself refused by one of its rules (a link or a
// second name it does not trust), the code is the one it refused with and
// `rule` says which rule, in a few words of static text, for the diagnostic
// line (FailureCause); else it is empty. Plain values all: a refusal is
// handed up and down the walk often.
struct OsError {
  enum class Kind : std::uint8_t {
    kHeldElsewhere,   // another program holds the file: a sharing or lock refusal
    kNoRoomForEntry,  // the directory or the file system can take no further entry
    kDiskFull,        // the file took fewer bytes than asked (a full disk, a quota)
    kOther,
  };
  enum class Is : std::uint8_t {
    kOther,
    kMissing,        // no such name (or no such directory on the way)
    kExists,         // the name is taken
    kADirectory,     // a directory where a file was asked for
    kNotADirectory,  // a file where a directory was asked for
    kTooManyLinks,   // more links on one way than the system follows, or a loop
    kDenied,         // no right to it, or refused by a rule
    kHeldElsewhere,  // another program holds the file (DOS's sharing violation)
    kLockHeld,       // another program holds a lock on it
    kFull,           // the disk or the user's quota can take no more
    kDirectoryFull,  // the directory can take no further entry
    kTooLarge,       // beyond the file size limit
  };
  int code = 0;
  Kind kind = Kind::kOther;
  std::string_view rule;
  Is is = Is::kOther;
};

// The operating system's own words for the refusal's code (strerror,
// FormatMessageW), one line without a full stop.
std::string SystemReason(const OsError& error);

// What a call gives: its value, or why there is none. One result, so that
// no call answers through an out-parameter beside its return. The value is
// default-made where there is none, which costs nothing for the plain
// values the file layer hands on.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(OsError error) : error_(std::move(error)) {}

  explicit operator bool() const { return !error_.has_value(); }
  T& operator*() { return value_; }
  const T& operator*() const { return value_; }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }
  const OsError& error() const { return *error_; }
  OsError& error() { return *error_; }
  // Nothing where it worked, else the refusal.
  std::optional<OsError> Refusal() && { return std::move(error_); }

 private:
  T value_{};
  std::optional<OsError> error_;
};

// Nothing when a call worked, else why not.
using Status = std::optional<OsError>;

#endif  // KAVRO_COMMON_FILES_OS_ERROR_H_
