#include "common/windows_console/blink.h"

namespace {

std::int64_t Elapsed(std::int64_t start, std::int64_t now) { return now > start ? now - start : 0; }

}  // namespace

bool BlinkClock::Shown(std::int64_t nowMicros) const {
  return (Elapsed(start_, nowMicros) / kHalfPeriodMicros) % 2 == 0;
}

std::int64_t BlinkClock::MicrosToNextChange(std::int64_t nowMicros) const {
  return kHalfPeriodMicros - Elapsed(start_, nowMicros) % kHalfPeriodMicros;
}
