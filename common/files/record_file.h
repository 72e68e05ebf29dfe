#ifndef KAVRO_COMMON_FILES_RECORD_FILE_H_
#define KAVRO_COMMON_FILES_RECORD_FILE_H_

#include <sys/types.h>

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <source_location>
#include <string>
#include <string_view>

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
  RecordFile(RecordFile&& other) noexcept;
  RecordFile& operator=(RecordFile&& other) noexcept;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  ~RecordFile();

  // A text record: two length bytes, low byte first, then the text. Bytes
  // beyond the end of the file read as 0, so an unwritten record is empty.
  std::string ReadTextRecord(int n, std::source_location where = std::source_location::current());
  // A number record: an IEEE 754 single, little-endian; 0 beyond the end.
  float ReadNumberRecord(int n, std::source_location where = std::source_location::current());
  // Texts above kMaxTextLength end the program with "Bad record length"
  // before anything is written.
  void WriteTextRecord(int n, std::string_view text,
                       std::source_location where = std::source_location::current());
  void WriteNumberRecord(int n, float value,
                         std::source_location where = std::source_location::current());

  const std::string& name() const { return name_; }
  int fd() const { return fd_; }

 private:
  friend RecordFile OpenRecordFile(const std::string& name, std::source_location where);
  static off_t Offset(int n) { return off_t{n - 1} * kRecordLength; }
  // What the failure report's address tells apart within one call site.
  std::string Step(int n) const;
  void ReadAt(int n, unsigned char* bytes, std::size_t size, const std::source_location& where);
  void WriteAt(int n, std::string_view bytes, const std::source_location& where);
  void Close();

  int fd_ = -1;
  std::string name_;
};

// Opens the named file of the current directory read-write, creating it
// empty when missing; falls back to write-only, then read-only. Sets no
// sharing restriction and takes no lock.
RecordFile OpenRecordFile(const std::string& name,
                          std::source_location where = std::source_location::current());

// The files' byte order, little-endian whatever the machine's own.
static_assert(std::numeric_limits<float>::is_iec559, "number records hold IEEE 754 singles");

constexpr std::array<unsigned char, 2> EncodeLittleEndian16(std::uint16_t value) {
  return {static_cast<unsigned char>(value & 0xFFu), static_cast<unsigned char>(value >> 8)};
}
constexpr std::uint16_t DecodeLittleEndian16(const unsigned char* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}
constexpr std::array<unsigned char, 4> EncodeFloatLittleEndian(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  return {static_cast<unsigned char>(bits & 0xFFu), static_cast<unsigned char>((bits >> 8) & 0xFFu),
          static_cast<unsigned char>((bits >> 16) & 0xFFu), static_cast<unsigned char>(bits >> 24)};
}
constexpr float DecodeFloatLittleEndian(const unsigned char* bytes) {
  const std::uint32_t bits = std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) |
                             (std::uint32_t{bytes[2]} << 16) | (std::uint32_t{bytes[3]} << 24);
  return std::bit_cast<float>(bits);
}

#endif  // KAVRO_COMMON_FILES_RECORD_FILE_H_
