#include "common/files/record_file.h"

#include <cstring>
#include <utility>

#include "common/files/fatal_error.h"
#include "common/files/os_errors.h"
#include "common/files/record_coding.h"

std::string RecordFile::Step(int n) const { return name_ + " record " + std::to_string(n); }

namespace {

// The report of a text record whose length is above what a record holds,
// or that the end of its file cuts short. Cold, as every report is: what
// a run does not meet is kept small.
[[noreturn, gnu::cold]] void Damaged(const std::string& file, int n, unsigned length, std::size_t got,
                                     const FailurePlace& where, const std::string& step) {
  const std::string gives = "record " + std::to_string(n) + " gives a length of " + std::to_string(length);
  FatalErrorInStep(
      "Bad record length",
      FailureCause{
          file, "",
          length > RecordFile::kMaxTextLength
              ? gives + ", above " + std::to_string(RecordFile::kMaxTextLength) + ": a damaged record"
              : gives + ", but the file ends after " + std::to_string(got < 2 ? 0 : got - 2) +
                    " of its bytes: a record cut short"},
      where, step);
}

}  // namespace

// The record file of an opened data file, or the failure report of its
// opening.
namespace {

[[noreturn, gnu::cold]] void NotOpened(const OpenedFile& opened, const std::string& name,
                                       const FailurePlace& where) {
  FatalErrorInStep(FailureMessage(*opened.error), CauseOf(opened), where,
                   (opened.creating ? "create " : "open ") + name);
}

}  // namespace

RecordFile RecordFileOf(OpenedFile opened, const std::string& name, FailurePlace where) {
  if (opened.error) NotOpened(opened, name, where);
  RecordFile file;
  file.file_ = std::move(opened.file);
  file.name_ = name;
  file.bothRefused_ = std::move(opened.bothRefused);
  file.made_ = opened.made;
  return file;
}

RecordFile OpenRecordFile(const std::string& name, FailurePlace where) {
  return RecordFileOf(OpenDataFile(name), name, where);
}

RecordFile LookAtRecordFile(const std::string& name, FailurePlace where) {
  return RecordFileOf(LookAtDataFile(name), name, where);
}

void RecordFile::Refused(const OsError& error, bool writing, int n, const FailurePlace& where) const {
  FatalErrorInStep(FailureMessage(error), CauseOf(error, writing), where, Step(n));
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
  // A file only looked at, which is missing, is empty.
  std::size_t got = 0;
  if (file_.IsOpen()) {
    const Result<std::size_t> read = file_.ReadAt(Offset(n), bytes, size);
    if (!read) Refused(read.error(), false, n, where);
    got = *read;
  }
  // What lies beyond the end of the file reads as zero bytes.
  std::memset(bytes + got, 0, size - got);
  return got;
}

void RecordFile::WriteAt(int n, std::string_view bytes, const FailurePlace& where) {
  // A write that fails part-way is undone before the report, so no record
  // is left torn.
  if (const auto error = file_.WriteWholeOrRestore(Offset(n), bytes)) {
    // Closed before the report, as a full disk's write is.
    [[maybe_unused]] const Status closed = file_.Close();
    Refused(*error, true, n, where);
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
  if (length > kMaxTextLength || (length > 0 && got < 2 + length))
    Damaged(name_, n, length, got, where, Step(n));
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
