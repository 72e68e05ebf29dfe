#include "poster/time_of_day.h"

#include <time.h>

TimeOfDay SystemTimeOfDay::Now() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  ::tzset();
  tm local{};
  TimeOfDay time;
  if (::localtime_r(&now.tv_sec, &local) == nullptr) return time;  // midnight rather than nothing
  time.hour = local.tm_hour;
  time.minute = local.tm_min;
  time.second = local.tm_sec;
  time.hundredths = static_cast<int>(now.tv_nsec / 10'000'000);
  return time;
}

float SecondsSinceMidnight(const TimeOfDay& time) {
  const long hundredths = ((time.hour * 60L + time.minute) * 60 + time.second) * 100 + time.hundredths;
  // The quotient in double, rounded once more to single precision, is the
  // correctly rounded single: no such quotient lies near a halfway point.
  return static_cast<float>(static_cast<double>(hundredths) / 100.0);
}
