#include "common/console/number_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

std::string FormatNumber(float value) {
  // A damaged number record can hold an infinity or a NaN; they are shown
  // by name rather than as digits. A NaN's sign bit means nothing.
  if (std::isnan(value)) return " NAN";
  std::string out(1, std::signbit(value) && value != 0 ? '-' : ' ');
  if (std::isinf(value)) return out + "INF";
  const double magnitude = std::fabs(static_cast<double>(value));
  if (magnitude == 0) return out + "0";

  // The exact decimal expansion of the value (a float never needs more than
  // about 110 significant digits), rounded half up at the eighth digit here
  // rather than by printf, which rounds a tie to even.
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, "%.120e", magnitude);
  std::string digits;
  digits.push_back(buffer[0]);
  const char* p = buffer + 2;
  while (*p != 'e') digits.push_back(*p++);
  int firstPower = std::atoi(p + 1);

  std::string d = digits.substr(0, 7);
  if (digits[7] >= '5') {
    int i = 6;
    while (i >= 0 && d[i] == '9') d[i--] = '0';
    if (i >= 0) {
      ++d[i];
    } else {
      d = "1000000";
      ++firstPower;
    }
  }
  d.erase(d.find_last_not_of('0') + 1);
  const int n = static_cast<int>(d.size());
  const int e = firstPower - (n - 1);  // power of ten of the last digit

  if (std::abs(e) > 7 || n + e > 7) {
    out += d[0];
    if (n > 1) out.append(".").append(d, 1);
    const int exponent = n - 1 + e;
    char tail[16];
    std::snprintf(tail, sizeof tail, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return out + tail;
  }
  if (n + e >= 1) {
    const int whole = n + e;
    if (whole >= n) return out.append(d).append(static_cast<size_t>(whole - n), '0');
    return out.append(d, 0, static_cast<size_t>(whole)).append(".").append(d, static_cast<size_t>(whole));
  }
  return out.append(".").append(static_cast<size_t>(-(n + e)), '0').append(d);
}
