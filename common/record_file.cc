#include "common/record_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/fatal_error.h"
#include "common/open_files.h"

// Provisional record layer: straight pread/pwrite; error mapping and the
// rollback of a torn write are still to come.

RecordFile::RecordFile(RecordFile&& other) noexcept : fd_(other.fd_), name_(std::move(other.name_)) {
  other.fd_ = -1;
}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    name_ = std::move(other.name_);
    other.fd_ = -1;
  }
  return *this;
}

RecordFile::~RecordFile() { Close(); }

void RecordFile::Close() {
  if (fd_ >= 0 && IsRegisteredOpenFile(fd_)) {
    UnregisterOpenFile(fd_);
    ::close(fd_);
  }
  fd_ = -1;
}

RecordFile OpenRecordFile(const std::string& name, std::source_location where) {
  int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) FatalError("Path/File access error", where);
  RegisterOpenFile(fd);
  RecordFile file;
  file.fd_ = fd;
  file.name_ = name;
  return file;
}

namespace {
void ReadAt(int fd, unsigned char* buf, size_t size, off_t offset, std::source_location where) {
  std::memset(buf, 0, size);
  const ssize_t n = ::pread(fd, buf, size, offset);
  if (n < 0) FatalError("Path/File access error", where);
}
void WriteAt(int fd, const unsigned char* buf, size_t size, off_t offset, std::source_location where) {
  const ssize_t n = ::pwrite(fd, buf, size, offset);
  if (n < 0) FatalError("Path/File access error", where);
  if (static_cast<size_t>(n) != size) FatalError("Disk full", where);
}
}  // namespace

std::string RecordFile::ReadTextRecord(int n, std::source_location where) {
  unsigned char buf[kRecordLength];
  ReadAt(fd_, buf, sizeof buf, off_t{n - 1} * kRecordLength, where);
  const unsigned length = buf[0] | (buf[1] << 8);
  if (length > kMaxTextLength) FatalError("Bad record length", where);
  return std::string(reinterpret_cast<char*>(buf + 2), length);
}

float RecordFile::ReadNumberRecord(int n, std::source_location where) {
  unsigned char buf[4];
  ReadAt(fd_, buf, sizeof buf, off_t{n - 1} * kRecordLength, where);
  const std::uint32_t bits = buf[0] | (buf[1] << 8) | (buf[2] << 16) | (std::uint32_t{buf[3]} << 24);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void RecordFile::WriteTextRecord(int n, std::string_view text, std::source_location where) {
  if (text.size() > kMaxTextLength) FatalError("Bad record length", where);
  unsigned char buf[kRecordLength];
  buf[0] = static_cast<unsigned char>(text.size() & 0xFF);
  buf[1] = static_cast<unsigned char>(text.size() >> 8);
  std::memcpy(buf + 2, text.data(), text.size());
  WriteAt(fd_, buf, text.size() + 2, off_t{n - 1} * kRecordLength, where);
}

void RecordFile::WriteNumberRecord(int n, float value, std::source_location where) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const unsigned char buf[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                                static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
  WriteAt(fd_, buf, sizeof buf, off_t{n - 1} * kRecordLength, where);
}
