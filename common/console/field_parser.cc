#include "common/console/field_parser.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A number's mantissa: its text with the point, kept for the conversion,
// and the power of ten of its first nonzero digit, which tells an overflow
// from an underflow when the conversion finds the value out of range.
struct Mantissa {
  std::string text;
  int digits = 0;
  bool nonzero = false;
  std::int64_t leadPower = 0;
};

// The mantissa from s[i] on; i after it.
Mantissa ReadMantissa(const std::string& s, std::size_t& i) {
  Mantissa mantissa;
  bool point = false;
  int integerDigits = 0;  // from the first nonzero one
  int fractionZeros = 0;  // before the first nonzero digit
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (IsDigit(c)) {
      ++mantissa.digits;
      mantissa.text.push_back(c);
      if (c != '0') mantissa.nonzero = true;
      if (!point && mantissa.nonzero) ++integerDigits;
      if (point && !mantissa.nonzero) ++fractionZeros;
    } else if (c == '.' && !point) {
      point = true;
      mantissa.text.push_back('.');
    } else {
      break;
    }
  }
  mantissa.leadPower = integerDigits > 0 ? integerDigits - 1 : -(fractionZeros + 1);
  return mantissa;
}

// The exponent from s[i] on, after E or D (Basic's double precision), or 0
// where none follows; i after it. False for an E without digits.
bool ReadExponent(const std::string& s, std::size_t& i, std::int64_t& exponent) {
  exponent = 0;
  if (i >= s.size() || (s[i] != 'E' && s[i] != 'e' && s[i] != 'D' && s[i] != 'd')) return true;
  ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  const std::size_t firstDigit = i;
  for (; i < s.size() && IsDigit(s[i]); ++i) {
    // Saturates far beyond any float's range; only the sign of the final
    // power matters once it is out there.
    if (exponent < 1'000'000) exponent = exponent * 10 + (s[i] - '0');
  }
  if (negative) exponent = -exponent;
  return i != firstDigit;
}

}  // namespace

std::optional<std::string> ParseTextField(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  if (i < line.size() && line[i] == '"') {
    const std::size_t close = line.find('"', i + 1);
    if (close == std::string_view::npos) return std::string(line.substr(i + 1));
    for (std::size_t j = close + 1; j < line.size(); ++j) {
      if (!IsBlank(line[j])) return std::nullopt;
    }
    return std::string(line.substr(i + 1, close - i - 1));
  }
  std::string_view rest = line.substr(i);
  if (rest.find(',') != std::string_view::npos) return std::nullopt;
  const std::size_t last = rest.find_last_not_of(' ');
  if (last == std::string_view::npos) return std::string();
  return std::string(rest.substr(0, last + 1));
}

std::string_view TextFieldRefusal(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  if (first != std::string_view::npos && line[first] == '"') {
    return "only blanks may follow the closing double quote";
  }
  return "a text that holds a comma must be typed inside double quotes";
}

std::string_view NumberFieldRefusal(std::string_view line) {
  if (line.find(',') != std::string_view::npos) return "one number only: a comma begins a second field";
  return "the answer is not a number";
}

NumberField ParseNumberField(std::string_view line) {
  // Blanks are skipped anywhere, so the number is read from the line with
  // them taken out; whatever else is left over after it refuses the line.
  std::string s;
  for (char c : line) {
    if (!IsBlank(c)) s.push_back(c);
  }
  if (s.empty()) return {NumberField::Status::kValue, 0};

  const NumberField refused{NumberField::Status::kRefused, 0};
  std::size_t i = 0;
  bool negative = false;
  if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-';
  Mantissa mantissa = ReadMantissa(s, i);
  if (mantissa.digits == 0) return refused;
  std::int64_t exponent = 0;
  if (!ReadExponent(s, i, exponent) || i != s.size()) return refused;
  if (!mantissa.nonzero) return {NumberField::Status::kValue, 0};

  std::string& number = mantissa.text;
  number += 'e';
  number += std::to_string(exponent);
  float value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error == std::errc::result_out_of_range) {
    // Out of range either way: far above the largest float or far below
    // the smallest, which reads as 0.
    if (mantissa.leadPower + exponent >= 0) return {NumberField::Status::kOverflow, 0};
    return {NumberField::Status::kValue, 0};
  }
  if (error != std::errc() || end != number.data() + number.size()) return refused;
  return {NumberField::Status::kValue, negative ? -value : value};
}
