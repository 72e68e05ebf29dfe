#include "common/files/record_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "common/files/fatal_error.h"
#include "common/files/read_all_at.h"
#include "common/files/open_files.h"
#include "common/files/os_errors.h"
#include "common/files/restoring_write.h"

RecordFile::RecordFile(RecordFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), name_(std::move(other.name_)) {}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    name_ = std::move(other.name_);
  }
  return *this;
}

RecordFile::~RecordFile() { Close(); }

void RecordFile::Close() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

std::string RecordFile::Step(int n) const { return name_ + " record " + std::to_string(n); }

RecordFile OpenRecordFile(const std::string& name, std::source_location where) {
  int fd = OpenGameFile(name, O_RDWR);
  if (fd < 0 && errno == ENOENT) {
    // Created empty with the usual permissions, closed, and opened again.
    const int created = OpenGameFile(name, O_WRONLY | O_CREAT | O_EXCL);
    if (created < 0 && errno != EEXIST) FatalErrorInStep(OpenFailureMessage(errno), where, "create " + name);
    if (created >= 0) ::close(created);
    fd = OpenGameFile(name, O_RDWR);
  }
  if (fd < 0) fd = OpenGameFile(name, O_WRONLY);
  if (fd < 0) fd = OpenGameFile(name, O_RDONLY);
  if (fd < 0) FatalErrorInStep(OpenFailureMessage(errno), where, "open " + name);
  RecordFile file;
  file.fd_ = fd;
  file.name_ = name;
  return file;
}

void RecordFile::ReadAt(int n, unsigned char* bytes, std::size_t size, const std::source_location& where) {
  // What lies beyond the end of the file reads as zero bytes.
  std::memset(bytes, 0, size);
  if (ReadAllAt(fd_, bytes, size, Offset(n)) < 0) FatalErrorInStep(ReadFailureMessage(errno), where, Step(n));
}

void RecordFile::WriteAt(int n, std::string_view bytes, const std::source_location& where) {
  // A write that fails part-way is undone before the report, so no record
  // is left torn.
  const int error = WriteWholeOrRestore(fd_, Offset(n), bytes);
  if (error != 0) {
    const std::string step = Step(n);
    Close();
    FatalErrorInStep(WriteFailureMessage(error), where, step);
  }
}

std::string RecordFile::ReadTextRecord(int n, std::source_location where) {
  // The whole record in one read, so that its length and its text come
  // from the same moment even while another program writes the file.
  unsigned char record[kRecordLength];
  ReadAt(n, record, sizeof record, where);
  const unsigned length = DecodeLittleEndian16(record);
  if (length > kMaxTextLength) FatalErrorInStep("Bad record length", where, Step(n));
  return std::string(reinterpret_cast<const char*>(record + 2), length);
}

float RecordFile::ReadNumberRecord(int n, std::source_location where) {
  unsigned char bytes[4];
  ReadAt(n, bytes, sizeof bytes, where);
  return DecodeFloatLittleEndian(bytes);
}

void RecordFile::WriteTextRecord(int n, std::string_view text, std::source_location where) {
  if (text.size() > static_cast<std::size_t>(kMaxTextLength)) {
    FatalErrorInStep("Bad record length", where, Step(n));
  }
  const auto length = EncodeLittleEndian16(static_cast<std::uint16_t>(text.size()));
  std::string bytes(length.begin(), length.end());
  bytes.append(text);
  WriteAt(n, bytes, where);
}

void RecordFile::WriteNumberRecord(int n, float value, std::source_location where) {
  const auto bytes = EncodeFloatLittleEndian(value);
  WriteAt(n, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), where);
}
