#include "common/files/record_coding.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(ByteOrder, NumbersAndLengthsAreLittleEndianWhateverTheMachine) {
  const struct {
    float value;
    std::array<unsigned char, 4> bytes;
  } floats[] = {
      {10.0f, {0x00, 0x00, 0x20, 0x41}}, {0.0f, {0x00, 0x00, 0x00, 0x00}}, {-2.5f, {0x00, 0x00, 0x20, 0xC0}},
      {0.5f, {0x00, 0x00, 0x00, 0x3F}},  {1.0f, {0x00, 0x00, 0x80, 0x3F}}, {-0.0f, {0x00, 0x00, 0x00, 0x80}},
  };
  for (const auto& c : floats) {
    EXPECT_EQ(EncodeFloatLittleEndian(c.value), c.bytes) << c.value;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(DecodeFloatLittleEndian(c.bytes.data())),
              std::bit_cast<std::uint32_t>(c.value))
        << c.value;
  }
  const struct {
    std::uint16_t value;
    std::array<unsigned char, 2> bytes;
  } lengths[] = {{2, {0x02, 0x00}}, {126, {0x7E, 0x00}}, {0x1234, {0x34, 0x12}}, {0xFFFF, {0xFF, 0xFF}}};
  for (const auto& c : lengths) {
    EXPECT_EQ(EncodeLittleEndian16(c.value), c.bytes) << c.value;
    EXPECT_EQ(DecodeLittleEndian16(c.bytes.data()), c.value) << c.value;
  }
}

}  // namespace
