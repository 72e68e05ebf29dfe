#include "common/program/steady_clock.h"

#include <time.h>

#include <chrono>
#include <thread>

std::int64_t SteadyClock::NowMicros() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void SteadyClock::SleepUntilMicros(std::int64_t when) {
  const std::int64_t now = NowMicros();
  if (when > now) std::this_thread::sleep_for(std::chrono::microseconds(when - now));
}

std::string SteadyClock::LocalDateAndTime() {
  const time_t now = ::time(nullptr);
  ::tzset();
  tm local{};
  char text[32] = "";
  if (::localtime_r(&now, &local) != nullptr) ::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}
