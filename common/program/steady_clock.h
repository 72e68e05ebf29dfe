#ifndef KAVRO_COMMON_PROGRAM_STEADY_CLOCK_H_
#define KAVRO_COMMON_PROGRAM_STEADY_CLOCK_H_

#include <cstdint>

#include "common/console/console_io.h"

// The console's clock: the steady clock of the C++ library, and its sleep.
class SteadyClock : public Clock {
 public:
  std::int64_t NowMicros() override;
  void SleepUntilMicros(std::int64_t when) override;
};

#endif  // KAVRO_COMMON_PROGRAM_STEADY_CLOCK_H_
