#include "poster/random_source.h"

#include <cmath>
#include <cstring>

#include "common/files/news_config.h"

void RandomSource::Seed(float t) {
  const double widened = t;
  std::uint64_t bits;
  std::memcpy(&bits, &widened, sizeof bits);
  const std::uint32_t h = static_cast<std::uint32_t>(((bits >> 48) ^ (bits >> 32)) & 0xFFFF);
  state_ = (state_ & 0xFF) | (h << 8);
}

float RandomSource::NextValue() {
  // The product needs more than 32 bits before the modulus is taken.
  state_ = static_cast<std::uint32_t>((std::uint64_t{state_} * kMultiplier + kIncrement) % kModulus);
  return static_cast<float>(state_) / static_cast<float>(kModulus);
}

float DrawNumber(float value, float postingChance) {
  // Both factors have 24 significant bits, so the double product is exact;
  // a single-precision product could round up to the next whole number.
  return static_cast<float>(std::floor(double{value} * double{postingChance}) + 1);
}

bool IsHit(float drawnNumber, float postingChance) { return drawnNumber >= postingChance; }

int PickMessage(float value) { return static_cast<int>(std::floor(double{value} * kMessageCount)) + 1; }
