#include "poster/random_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "poster/time_of_day.h"

namespace {

constexpr float kTwoTo24 = 16777216.0f;

TEST(RandomSource, StartsAtItsFixedStateAndStepsTheCongruence) {
  RandomSource random;
  EXPECT_EQ(random.state(), 0x050000u);
  // Without a seed the first step is taken from 0x050000 itself.
  const std::uint32_t expected = static_cast<std::uint32_t>((0x050000ull * 16598013 + 12820163) % (1u << 24));
  EXPECT_EQ(random.NextValue(), static_cast<float>(expected) / kTwoTo24);
  EXPECT_EQ(random.state(), expected);
}

TEST(RandomSource, SeedAtNoonGivesTheKnownStateAndValues) {
  RandomSource random;
  random.Seed(SecondsSinceMidnight({12, 0, 0, 0}));
  EXPECT_EQ(random.state(), 5825792u);
  EXPECT_EQ(random.NextValue(), 9236419.0f / kTwoTo24);
  EXPECT_EQ(random.NextValue(), 8625018.0f / kTwoTo24);
}

TEST(RandomSource, SeedAtMidnightGivesStateZero) {
  RandomSource random;
  random.Seed(0.0f);
  EXPECT_EQ(random.state(), 0u);
  EXPECT_EQ(random.NextValue(), 12820163.0f / kTwoTo24);
  EXPECT_EQ(random.NextValue(), 6000250.0f / kTwoTo24);
}

TEST(RandomSource, SeedReplacesBits8To23AndKeepsTheLowByte) {
  RandomSource random;
  random.NextValue();  // the low byte is no longer zero
  const std::uint32_t lowByte = random.state() & 0xFF;
  ASSERT_NE(lowByte, 0u);
  // 1.5 widens to 0x3FF8000000000000: 0x3FF8 ^ 0x0000.
  random.Seed(1.5f);
  EXPECT_EQ(random.state(), (0x3FF8u << 8) | lowByte);
  // -43200.5 widens to 0xC0E5181000000000: 0xC0E5 ^ 0x1810.
  random.Seed(-43200.5f);
  EXPECT_EQ(random.state(), ((0xC0E5u ^ 0x1810u) << 8) | lowByte);
}

TEST(RandomSource, ValuesStayBelowOneAndAreExactFractions) {
  RandomSource random;
  random.Seed(12345.67f);
  for (int i = 0; i < 100000; ++i) {
    const float value = random.NextValue();
    ASSERT_GE(value, 0.0f);
    ASSERT_LT(value, 1.0f);
    ASSERT_EQ(value * kTwoTo24, static_cast<float>(random.state()));
  }
}

TEST(Draw, ProductIsFormedInDoublePrecision) {
  const float largest = (kTwoTo24 - 1) / kTwoTo24;
  // In single precision largest x 7 rounds up to 7, which would give 8.
  EXPECT_EQ(DrawNumber(largest, 7.0f), 7.0f);
  EXPECT_EQ(PickMessage(largest), 7);
  EXPECT_EQ(PickMessage(0.0f), 1);
  EXPECT_EQ(DrawNumber(largest, 10.0f), 10.0f);
  EXPECT_EQ(DrawNumber(0.0f, 10.0f), 1.0f);
}

TEST(Draw, RoundsNegativeProductsDown) {
  EXPECT_EQ(DrawNumber(0.5f, -3.0f), -1.0f);  // floor(-1.5) + 1
  EXPECT_EQ(DrawNumber(0.0f, -3.0f), 1.0f);
  EXPECT_EQ(DrawNumber(0.25f, -2.0f), 0.0f);  // floor(-0.5) + 1
}

TEST(Draw, HitComparesTheDrawnNumberWithTheChanceAsReals) {
  EXPECT_TRUE(IsHit(3.0f, 2.5f));
  EXPECT_FALSE(IsHit(2.0f, 2.5f));
  EXPECT_TRUE(IsHit(10.0f, 10.0f));
  EXPECT_FALSE(IsHit(9.0f, 10.0f));
  EXPECT_TRUE(IsHit(1.0f, 0.0f));
  EXPECT_TRUE(IsHit(-2.0f, -2.5f));
}

TEST(Draw, WorkedExamples) {
  struct Case {
    TimeOfDay time;
    float chance;
    float shown;
    bool posts;
    int message;  // when it posts
  };
  const Case cases[] = {
      {{12, 0, 0, 0}, 10.0f, 6.0f, false, 0},
      {{12, 0, 0, 0}, 2.0f, 2.0f, true, 4},
      {{0, 0, 0, 0}, 3.0f, 3.0f, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "chance " << c.chance << " at hour " << c.time.hour);
    RandomSource random;
    random.Seed(SecondsSinceMidnight(c.time));
    const float drawn = DrawNumber(random.NextValue(), c.chance);
    EXPECT_EQ(drawn, c.shown);
    EXPECT_EQ(IsHit(drawn, c.chance), c.posts);
    if (c.posts) {
      EXPECT_EQ(PickMessage(random.NextValue()), c.message);
    }
  }
}

// Which numbers a chance can draw and on which it posts, over the seeds of
// a whole day, one run every 0.37 seconds.
TEST(Draw, TableOfChancesOverManySeeds) {
  struct Case {
    float chance;
    std::set<float> drawable;
    std::set<float> posting;  // the drawn numbers on which it posts
  };
  const std::vector<Case> cases = {
      {0.0f, {1}, {1}},
      {1.0f, {1}, {1}},
      {0.5f, {1}, {1}},
      // A negative chance would draw 1 only from a value of 0, and the first
      // value after a seed never is 0: the seeded state is even, the
      // increment odd.
      {-2.5f, {-2, -1, 0}, {-2, -1, 0}},
      {-3.0f, {-2, -1, 0}, {-2, -1, 0}},
      {2.5f, {1, 2, 3}, {3}},
      {10.0f, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "chance " << c.chance);
    std::map<float, int> drawn;
    std::set<float> posted;
    std::set<int> picked;
    int runs = 0;
    for (long t = 0; t < 8'640'000; t += 37) {
      TimeOfDay time{static_cast<int>(t / 360'000), static_cast<int>(t / 6000 % 60),
                     static_cast<int>(t / 100 % 60), static_cast<int>(t % 100)};
      RandomSource random;
      random.Seed(SecondsSinceMidnight(time));
      const float n = DrawNumber(random.NextValue(), c.chance);
      ++drawn[n];
      ++runs;
      if (IsHit(n, c.chance)) {
        posted.insert(n);
        picked.insert(PickMessage(random.NextValue()));
      }
    }
    std::set<float> drawable;
    for (const auto& [n, count] : drawn) drawable.insert(n);
    EXPECT_EQ(drawable, c.drawable);
    EXPECT_EQ(posted, c.posting);
    EXPECT_EQ(picked, (std::set<int>{1, 2, 3, 4, 5, 6, 7}));
    // Each drawable number comes up in its fair share of the runs: 1/N for
    // the whole numbers up to N, the fraction of N over N for the one above.
    if (c.chance >= 2) {
      const double whole = std::floor(c.chance);
      for (const auto& [n, count] : drawn) {
        const double share = n <= whole ? 1.0 / c.chance : (c.chance - whole) / c.chance;
        EXPECT_NEAR(static_cast<double>(count) / runs, share, 0.02) << "number " << n;
      }
    }
  }
}

TEST(TimeOfDay, SecondsSinceMidnightKeepsHundredths) {
  EXPECT_EQ(SecondsSinceMidnight({0, 0, 0, 0}), 0.0f);
  EXPECT_EQ(SecondsSinceMidnight({12, 0, 0, 0}), 43200.0f);
  EXPECT_EQ(SecondsSinceMidnight({0, 0, 1, 50}), 1.5f);
  EXPECT_EQ(SecondsSinceMidnight({1, 2, 3, 4}), 3723.04f);
  EXPECT_EQ(SecondsSinceMidnight({23, 59, 59, 99}), 86399.99f);
}

}  // namespace
