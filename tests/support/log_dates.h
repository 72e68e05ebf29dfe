#ifndef KAVRO_TESTS_SUPPORT_LOG_DATES_H_
#define KAVRO_TESTS_SUPPORT_LOG_DATES_H_

// The date and time that begins a line of a log the programs write into a
// file: "2026-01-01 12:00:00 ", the local time to the second.

#include <cctype>
#include <ctime>
#include <string>
#include <string_view>

namespace test_support {

inline constexpr std::size_t kLogDateLength = 20;  // with the space after it

// Whether the text begins with a date and time of that form.
inline bool BeginsWithLogDate(std::string_view text) {
  constexpr std::string_view kForm = "dddd-dd-dd dd:dd:dd ";
  if (text.size() < kForm.size()) return false;
  for (std::size_t i = 0; i < kForm.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    if (kForm[i] == 'd' ? !digit : text[i] != kForm[i]) return false;
  }
  return true;
}

// Each line of the text without the date and time it begins with, where
// it begins with one.
inline std::string Undated(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
    std::string_view line = text.substr(0, length);
    if (BeginsWithLogDate(line)) line.remove_prefix(kLogDateLength);
    out += line;
    text.remove_prefix(length);
  }
  return out;
}

// The local date and time of a moment as the programs write it.
inline std::string LogDateOf(std::time_t when) {
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &when);
#else
  localtime_r(&when, &local);
#endif
  char text[32] = "";
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S ", &local);
  return text;
}

}  // namespace test_support

#endif  // KAVRO_TESTS_SUPPORT_LOG_DATES_H_
