#ifndef KAVRO_COMMON_RECORD_FILE_H_
#define KAVRO_COMMON_RECORD_FILE_H_

#include <source_location>
#include <string>
#include <string_view>

// A data file of 128-byte records numbered from 1. Every read and write goes
// straight to the file (no buffer, no cache); a write puts only its value's
// bytes into the file. Any failure ends the program through FatalError,
// reported at the caller's place.
class RecordFile {
 public:
  static constexpr int kRecordLength = 128;
  static constexpr int kMaxTextLength = kRecordLength - 2;

  RecordFile() = default;
  RecordFile(RecordFile&& other) noexcept;
  RecordFile& operator=(RecordFile&& other) noexcept;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  ~RecordFile();

  std::string ReadTextRecord(int n, std::source_location where = std::source_location::current());
  float ReadNumberRecord(int n, std::source_location where = std::source_location::current());
  void WriteTextRecord(int n, std::string_view text,
                       std::source_location where = std::source_location::current());
  void WriteNumberRecord(int n, float value,
                         std::source_location where = std::source_location::current());

  const std::string& name() const { return name_; }
  int fd() const { return fd_; }

 private:
  friend RecordFile OpenRecordFile(const std::string& name, std::source_location where);
  void Close();

  int fd_ = -1;
  std::string name_;
};

// Opens the named file of the current directory read-write, creating it
// empty when missing; falls back to write-only, then read-only.
RecordFile OpenRecordFile(const std::string& name,
                          std::source_location where = std::source_location::current());

#endif  // KAVRO_COMMON_RECORD_FILE_H_
