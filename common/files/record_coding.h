#ifndef KAVRO_COMMON_FILES_RECORD_CODING_H_
#define KAVRO_COMMON_FILES_RECORD_CODING_H_

#include <array>
#include <bit>
#include <cstdint>
#include <limits>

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

#endif  // KAVRO_COMMON_FILES_RECORD_CODING_H_
