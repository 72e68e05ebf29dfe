#ifndef KAVRO_POSTER_RANDOM_SOURCE_H_
#define KAVRO_POSTER_RANDOM_SOURCE_H_

#include <cstdint>

// The poster's random generator: a linear congruential generator with a
// 24-bit state, seeded from the time of day. Its values, and so which runs
// post and which message they pick, match the poster that sysops have run
// from their START.BAT for years.
class RandomSource {
 public:
  static constexpr std::uint32_t kInitialState = 0x050000;
  static constexpr std::uint32_t kMultiplier = 0xFD43FD;
  static constexpr std::uint32_t kIncrement = 0xC39EC3;
  static constexpr std::uint32_t kModulus = 1u << 24;

  // Bits 8-23 of the state become the two upper 16-bit words of t's double
  // bit pattern, exclusive-or'd; bits 0-7 stay.
  void Seed(float t);
  // Steps the state and returns it as a fraction of 2^24: in [0, 1), exact.
  float NextValue();

  std::uint32_t state() const { return state_; }

 private:
  std::uint32_t state_ = kInitialState;
};

// The drawn number for a value of the generator and a posting chance:
// floor(value x chance) + 1, the product formed in double precision.
float DrawNumber(float value, float postingChance);
// A run posts when the drawn number reaches the posting chance.
bool IsHit(float drawnNumber, float postingChance);
// The message (1 to 7) that a value of the generator picks.
int PickMessage(float value);

#endif  // KAVRO_POSTER_RANDOM_SOURCE_H_
