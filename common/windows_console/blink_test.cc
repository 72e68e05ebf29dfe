#include "common/windows_console/blink.h"

#include <gtest/gtest.h>

namespace {

// Shown first, then hidden, each for a half period of the PC's 1.875 Hz.
TEST(BlinkClock, ShowsAndHidesAtThePcsRate) {
  const BlinkClock blink(5'000'000);
  const std::int64_t half = BlinkClock::kHalfPeriodMicros;
  EXPECT_NEAR(1e6 / (2.0 * static_cast<double>(half)), 1.875, 0.01);
  const struct {
    std::int64_t at;
    bool shown;
    std::int64_t next;
  } cases[] = {
      {5'000'000, true, half},
      {5'000'000 + half - 1, true, 1},
      {5'000'000 + half, false, half},
      {5'000'000 + 2 * half + 10, true, half - 10},
      {5'000'000 + 7 * half + 3, false, half - 3},
      {4'000'000, true, half},  // before the start: as at the start
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    EXPECT_EQ(blink.Shown(c.at), c.shown);
    EXPECT_EQ(blink.MicrosToNextChange(c.at), c.next);
  }
}

}  // namespace
