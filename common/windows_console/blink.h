#ifndef KAVRO_COMMON_WINDOWS_CONSOLE_BLINK_H_
#define KAVRO_COMMON_WINDOWS_CONSOLE_BLINK_H_

#include <cstdint>

// The PC's blinking, kept by the clock: blinking text is shown and hidden
// in turn at about 1.9 Hz (the CGA's and EGA's rate, a full cycle every 32
// frames of 60 Hz), shown first. A console cannot blink text, so the
// display hides and shows it at these times; the key wait, where the
// program idles, wakes for them.
class BlinkClock {
 public:
  static constexpr std::int64_t kHalfPeriodMicros = 266'667;

  explicit BlinkClock(std::int64_t startMicros) : start_(startMicros) {}

  // Whether blinking text is shown at this time.
  bool Shown(std::int64_t nowMicros) const;
  // Microseconds from now until blinking text is next shown or hidden.
  std::int64_t MicrosToNextChange(std::int64_t nowMicros) const;

 private:
  std::int64_t start_;
};

#endif  // KAVRO_COMMON_WINDOWS_CONSOLE_BLINK_H_
