#ifndef KAVRO_COMMON_FILES_RECORD_FILE_H_
#define KAVRO_COMMON_FILES_RECORD_FILE_H_

#include <cstdint>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "common/files/fatal_error.h"
#include "common/files/os_file.h"

// A data file of 128-byte records numbered from 1. Every read and write goes
// straight to the file (no buffer, no cache); a write puts only its value's
// bytes into the file, in one system call. Any failure ends the program
// through FatalError, reported at the caller's place. The file is closed
// when the object goes, on a failure's way up as well.
class RecordFile {
 public:
  static constexpr int kRecordLength = 128;
  static constexpr int kMaxTextLength = kRecordLength - 2;

  RecordFile() = default;

  // A text record: two length bytes, low byte first, then the text. Bytes
  // beyond the end of the file read as 0, so an unwritten record is empty;
  // but a text that the end of the file cuts short (a half-copied file) is
  // damaged, as one whose length is above kMaxTextLength is: "Bad record
  // length", not a text padded with zero bytes.
  std::string ReadTextRecord(int n, FailurePlace where = std::source_location::current());
  // A number record: an IEEE 754 single, little-endian; 0 beyond the end.
  float ReadNumberRecord(int n, FailurePlace where = std::source_location::current());
  // Texts above kMaxTextLength end the program with "Bad record length"
  // before anything is written.
  void WriteTextRecord(int n, std::string_view text, FailurePlace where = std::source_location::current());
  void WriteNumberRecord(int n, float value, FailurePlace where = std::source_location::current());

  // The file's name; whether its opening made it (for a dry run's look:
  // would have made it).
  const std::string& name() const { return name_; }
  bool made() const { return made_; }

 private:
  friend RecordFile RecordFileOf(OpenedFile opened, const std::string& name, FailurePlace where);
  static std::int64_t Offset(int n) { return std::int64_t{n - 1} * kRecordLength; }
  // What the failure report's address tells apart within one call site.
  std::string Step(int n) const;
  // Reads the record's first `size` bytes, zeros beyond the end of the
  // file; returns how many the file held.
  std::size_t ReadAt(int n, unsigned char* bytes, std::size_t size, const FailurePlace& where);
  void WriteAt(int n, std::string_view bytes, const FailurePlace& where);

  // The report of a refused read or write of record n, whose cause, where
  // the file could be opened only one way, is why opening it for both was
  // refused.
  [[noreturn, gnu::cold]] void Refused(const OsError& error, bool writing, int n,
                                       const FailurePlace& where) const;
  [[gnu::cold]] FailureCause CauseOf(const OsError& error, bool writing) const;

  OsFile file_;
  std::string name_;
  std::optional<OsError> bothRefused_;
  bool made_ = false;
};

// Opens the named file of the current directory read-write, creating it
// empty when missing; falls back to write-only, then read-only. Sets no
// sharing restriction and takes no lock (OpenDataFile).
RecordFile OpenRecordFile(const std::string& name, FailurePlace where = std::source_location::current());

// The same for a run that changes nothing: opened for reading only, never
// created; a missing file reads as empty (LookAtDataFile).
RecordFile LookAtRecordFile(const std::string& name, FailurePlace where = std::source_location::current());

#endif  // KAVRO_COMMON_FILES_RECORD_FILE_H_
