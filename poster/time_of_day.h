#ifndef KAVRO_POSTER_TIME_OF_DAY_H_
#define KAVRO_POSTER_TIME_OF_DAY_H_

// The local time of day that seeds the poster's random generator, behind a
// seam so that tests can fix it.

struct TimeOfDay {
  int hour = 0;        // 0-23
  int minute = 0;      // 0-59
  int second = 0;      // 0-59 (60 in a leap second)
  int hundredths = 0;  // 0-99
};

class TimeOfDaySource {
 public:
  virtual ~TimeOfDaySource() = default;
  virtual TimeOfDay Now() = 0;
};

// The machine's wall clock in its local time zone.
class SystemTimeOfDay final : public TimeOfDaySource {
 public:
  TimeOfDay Now() override;
};

// Seconds since midnight, with hundredths, rounded to single precision:
// 12:00:00.00 gives 43200.
float SecondsSinceMidnight(const TimeOfDay& time);

#endif  // KAVRO_POSTER_TIME_OF_DAY_H_
