#ifndef KAVRO_TESTS_SUPPORT_RECORDS_H_
#define KAVRO_TESTS_SUPPORT_RECORDS_H_

// The game's files as their bytes, spelt out independently of the
// product's own coding: data file records, damaged ones, the news entry.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// How a file of 128-byte records ends: every record filled out to its 128
// bytes, or the last one ending the file right after its bytes, as the
// configuration program leaves it.
enum class Layout { kPadded, kLastEndsFile };

inline constexpr std::size_t kRecordBytes = 128;

// A text record as the files hold it: two length bytes, low first, then the text.
inline std::string TextRecord(std::string_view text) {
  std::string bytes = {static_cast<char>(text.size() & 0xFF), static_cast<char>(text.size() >> 8)};
  return bytes.append(text);
}

// Records laid out at their 128-byte offsets.
inline std::string Records(const std::vector<std::string>& records, Layout layout) {
  std::string bytes;
  for (std::size_t k = 0; k < records.size(); ++k) {
    bytes.resize(k * kRecordBytes, '\0');
    bytes += records[k];
  }
  if (layout == Layout::kPadded) bytes.resize(records.size() * kRecordBytes, '\0');
  return bytes;
}

// A file of text records, one for each text.
template <typename Texts = std::vector<std::string>>
inline std::string TextRecords(const Texts& texts, Layout layout) {
  std::vector<std::string> records;
  for (const std::string& text : texts) records.push_back(TextRecord(text));
  return Records(records, layout);
}

// The chance file: one record holding the float, little-endian as the
// machines we run on are.
inline std::string ChanceRecord(float chance, Layout layout) {
  std::string bytes(sizeof chance, '\0');
  std::memcpy(bytes.data(), &chance, sizeof chance);
  return Records({bytes}, layout);
}

// The text of record n (counted from 1) of a file's bytes, as the programs
// read it: its two length bytes, then as many bytes of text as they say
// and the file holds; the empty text for a record beyond the end.
inline std::string TextOfRecord(std::string_view file, int n) {
  const std::size_t at = static_cast<std::size_t>(n - 1) * kRecordBytes;
  if (file.size() < at + 2) return "";
  const std::size_t length = static_cast<unsigned char>(file[at]) |
                             static_cast<std::size_t>(static_cast<unsigned char>(file[at + 1])) << 8;
  return std::string(file.substr(at + 2, length));
}

// A text record whose length field is above 126, as a damaged file holds it.
inline std::string DamagedTextRecord(unsigned length) {
  std::string bytes = {static_cast<char>(length & 0xFF), static_cast<char>(length >> 8)};
  return bytes + std::string(126, 'x');
}

// The news separator line, byte for byte: 66 bytes, one of them 0xE9.
inline const std::string kSeparator =
    "\x60\x2E" + std::string(29, ' ') +
    "\x60\x32\x2D\x20\x60\x31\x2D\x60\x39\x3D\x60\x33\x2D\x60\x21\x3D\x60\x25\xE9\x60\x21\x3D\x60\x33\x2D"
    "\x60\x39\x3D\x60\x31\x2D\x20\x60\x32\x2D";

// A news entry as the game expects it, spelt out independently of NewsEntry.
inline std::string Entry(const std::string& message) { return "  " + message + "\r\n" + kSeparator + "\r\n"; }

}  // namespace test_support

#endif  // KAVRO_TESTS_SUPPORT_RECORDS_H_
