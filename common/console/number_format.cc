#include "common/console/number_format.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// A whole number in base 10^9, lowest limb first: wide enough for the
// exact value of any float scaled to a whole number (m * 2^e with m below
// 2^24 and e at most 104; m * 5^149 for the smallest subnormal, about 112
// digits).
class BigDecimal {
 public:
  explicit BigDecimal(std::uint32_t value) {
    limbs_[0] = value % kBase;
    limbs_[1] = value / kBase;
    size_ = limbs_[1] != 0 ? 2 : 1;
  }

  void Multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (int i = 0; i < size_; ++i) {
      const std::uint64_t product = std::uint64_t{limbs_[i]} * factor + carry;
      limbs_[i] = static_cast<std::uint32_t>(product % kBase);
      carry = product / kBase;
    }
    while (carry != 0) {
      limbs_[size_++] = static_cast<std::uint32_t>(carry % kBase);
      carry /= kBase;
    }
  }

  // The decimal digits, without leading zeros.
  std::string Digits() const {
    std::string digits;
    char limb[9];
    for (int i = size_ - 1; i >= 0; --i) {
      std::uint32_t v = limbs_[i];
      for (int k = 8; k >= 0; --k) {
        limb[k] = static_cast<char>('0' + v % 10);
        v /= 10;
      }
      int from = 0;
      if (i == size_ - 1) {
        while (from < 8 && limb[from] == '0') ++from;
      }
      digits.append(limb + from, static_cast<std::size_t>(9 - from));
    }
    return digits;
  }

 private:
  static constexpr std::uint32_t kBase = 1'000'000'000;
  std::uint32_t limbs_[16] = {};
  int size_ = 1;
};

// The exact decimal digits of a positive finite float, and the power of
// ten of the first one.
std::string ExactDigits(float magnitude, int& firstPower) {
  std::uint32_t bits;
  std::memcpy(&bits, &magnitude, sizeof bits);
  const int biased = static_cast<int>(bits >> 23);
  std::uint32_t mantissa = bits & 0x7FFFFF;
  int power2 = -149;  // of the lowest mantissa bit, for a subnormal
  if (biased != 0) {
    mantissa |= 0x800000;
    power2 = biased - 150;
  }
  while ((mantissa & 1) == 0) {
    mantissa >>= 1;
    ++power2;
  }
  BigDecimal whole(mantissa);
  if (power2 >= 0) {
    for (int left = power2; left > 0; left -= 29) whole.Multiply(1u << (left < 29 ? left : 29));
    std::string digits = whole.Digits();
    firstPower = static_cast<int>(digits.size()) - 1;
    return digits;
  }
  // m * 2^-k is m * 5^k / 10^k.
  constexpr std::uint32_t kFivePow13 = 1'220'703'125;
  int left = -power2;
  for (; left >= 13; left -= 13) whole.Multiply(kFivePow13);
  std::uint32_t rest = 1;
  for (; left > 0; --left) rest *= 5;
  whole.Multiply(rest);
  std::string digits = whole.Digits();
  firstPower = static_cast<int>(digits.size()) - 1 + power2;
  return digits;
}

}  // namespace

std::string FormatNumber(float value) {
  // A damaged number record can hold an infinity or a NaN; they are shown
  // by name rather than as digits. A NaN's sign bit means nothing.
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const bool special = (bits & 0x7F800000) == 0x7F800000;
  if (special && (bits & 0x7FFFFF) != 0) return " NAN";
  std::string out(1, (bits >> 31) != 0 && value != 0 ? '-' : ' ');
  if (special) return out + "INF";
  if (value == 0) return out + "0";
  const float magnitude = value < 0 ? -value : value;

  // The exact decimal expansion, rounded half up at the eighth digit (a
  // float's exact value can end in a 5 there: a tie, rounded up).
  int firstPower = 0;
  std::string digits = ExactDigits(magnitude, firstPower);
  digits.resize(digits.size() < 8 ? 8 : digits.size(), '0');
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

  if (e > 7 || e < -7 || n + e > 7) {
    out += d[0];
    if (n > 1) out.append(".").append(d, 1);
    const int exponent = n - 1 + e;
    const int size = exponent < 0 ? -exponent : exponent;
    out += 'E';
    out += exponent < 0 ? '-' : '+';
    out += static_cast<char>('0' + size / 10);  // at least two digits; a float's are at most 45
    out += static_cast<char>('0' + size % 10);
    return out;
  }
  if (n + e >= 1) {
    const int whole = n + e;
    if (whole >= n) return out.append(d).append(static_cast<size_t>(whole - n), '0');
    return out.append(d, 0, static_cast<size_t>(whole)).append(".").append(d, static_cast<size_t>(whole));
  }
  return out.append(".").append(static_cast<size_t>(-(n + e)), '0').append(d);
}
