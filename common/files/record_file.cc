#include "common/files/record_file.h"

#include <cstring>
#include <utility>

#include "common/files/fatal_error.h"
#include "common/files/os_errors.h"
#include "common/files/record_coding.h"

std::string RecordFile::Step(int n) const { return name_ + " record " + std::to_string(n); }

// The record file of an opened data file, or the failure report of its
// opening.
RecordFile RecordFileOf(OpenedFile opened, const std::string& name, FailurePlace where) {
  if (opened.error) {
    FatalErrorInStep(FailureMessage(*opened.error), CauseOf(opened.name, *opened.error), where,
                     (opened.creating ? "create " : "open ") + name);
  }
  RecordFile file;
  file.file_ = std::move(opened.file);
  file.name_ = name;
  file.bothRefused_ = std::move(opened.bothRefused);
  return file;
}

RecordFile OpenRecordFile(const std::string& name, FailurePlace where) {
  return RecordFileOf(OpenDataFile(name), name, where);
}

RecordFile LookAtRecordFile(const std::string& name, FailurePlace where) {
  return RecordFileOf(LookAtDataFile(name), name, where);
}

FailureCause RecordFile::CauseOf(const OsError& error, bool writing) const {
  // A write to a file that opened only for reading fails for the reason its
  // opening for both was refused (a read-only file, a read-only disk), and
  // so does a read of one that opened only for writing.
  if (!bothRefused_ || error.kind != OsError::Kind::kOther) return ::CauseOf(name_, error);
  FailureCause cause = ::CauseOf(name_, *bothRefused_);
  const std::string oneWay = writing ? "opened for reading only" : "opened for writing only";
  cause.rule = cause.rule.empty() ? oneWay : cause.rule + "; " + oneWay;
  return cause;
}

std::size_t RecordFile::ReadAt(int n, unsigned char* bytes, std::size_t size, const FailurePlace& where) {
  // What lies beyond the end of the file reads as zero bytes.
  std::memset(bytes, 0, size);
  // A file only looked at, which is missing, is empty.
  if (!file_.IsOpen()) return 0;
  std::size_t got = 0;
  if (const auto error = file_.ReadAt(Offset(n), bytes, size, got)) {
    FatalErrorInStep(FailureMessage(*error), CauseOf(*error, false), where, Step(n));
  }
  return got;
}

void RecordFile::WriteAt(int n, std::string_view bytes, const FailurePlace& where) {
  // A write that fails part-way is undone before the report, so no record
  // is left torn.
  if (const auto error = file_.WriteWholeOrRestore(Offset(n), bytes)) {
    // Closed before the report, as a full disk's write is.
    file_.Close();
    FatalErrorInStep(FailureMessage(*error), CauseOf(*error, true), where, Step(n));
  }
}

std::string RecordFile::ReadTextRecord(int n, FailurePlace where) {
  // The whole record in one read, so that its length and its text come
  // from the same moment even while another program writes the file.
  unsigned char record[kRecordLength];
  const std::size_t got = ReadAt(n, record, sizeof record, where);
  const unsigned length = DecodeLittleEndian16(record);
  // A text that the file's end cuts off (a half-copied file) is damaged as
  // well: with zeros for the bytes the file lacks it would be posted as a
  // text that was never stored.
  if (length > kMaxTextLength || (length > 0 && got < 2 + length)) {
    const std::string gives = "record " + std::to_string(n) + " gives a length of " + std::to_string(length);
    FatalErrorInStep(
        "Bad record length",
        FailureCause{name_, "",
                     length > kMaxTextLength
                         ? gives + ", above " + std::to_string(kMaxTextLength) + ": a damaged record"
                         : gives + ", but the file ends after " + std::to_string(got < 2 ? 0 : got - 2) +
                               " of its bytes: a record cut short"},
        where, Step(n));
  }
  return std::string(reinterpret_cast<const char*>(record + 2), length);
}

float RecordFile::ReadNumberRecord(int n, FailurePlace where) {
  unsigned char bytes[4];
  ReadAt(n, bytes, sizeof bytes, where);
  return DecodeFloatLittleEndian(bytes);
}

void RecordFile::WriteTextRecord(int n, std::string_view text, FailurePlace where) {
  if (text.size() > static_cast<std::size_t>(kMaxTextLength)) {
    FatalErrorInStep("Bad record length",
                     FailureCause{name_, "",
                                  "a text of " + std::to_string(text.size()) + " characters for record " +
                                      std::to_string(n) + ", which holds " + std::to_string(kMaxTextLength)},
                     where, Step(n));
  }
  const auto length = EncodeLittleEndian16(static_cast<std::uint16_t>(text.size()));
  std::string bytes(length.begin(), length.end());
  bytes.append(text);
  WriteAt(n, bytes, where);
}

void RecordFile::WriteNumberRecord(int n, float value, FailurePlace where) {
  const auto bytes = EncodeFloatLittleEndian(value);
  WriteAt(n, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), where);
}
