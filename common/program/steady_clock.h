#ifndef KAVRO_COMMON_PROGRAM_STEADY_CLOCK_H_
#define KAVRO_COMMON_PROGRAM_STEADY_CLOCK_H_

#include <cstdint>
#include <string>

#include "common/console/console_io.h"

// The console's clock: the steady clock of the C++ library, and its sleep;
// the machine's wall clock in its local time zone for the date.
class SteadyClock : public Clock {
 public:
  std::int64_t NowMicros() override;
  void SleepUntilMicros(std::int64_t when) override;
  std::string LocalDateAndTime() override;
};

#endif  // KAVRO_COMMON_PROGRAM_STEADY_CLOCK_H_
