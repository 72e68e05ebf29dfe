#ifndef KAVRO_TESTS_SUPPORT_UTF8_H_
#define KAVRO_TESTS_SUPPORT_UTF8_H_

// UTF-8 of a Unicode character, as the tests write what a terminal shows:
// an encoder of the tests' own, apart from the product's (charset.cc's
// tables), so that each checks the other.

#include <string>

inline void AppendUtf8(std::string& out, char32_t ch) {
  const auto put = [&](char32_t bits) { out.push_back(static_cast<char>(bits)); };
  if (ch < 0x80) {
    put(ch);
    return;
  }
  // The continuation bytes, the last first, each the next six bits.
  char32_t continuation[3];
  int count = 0;
  char32_t lead = ch;
  const char32_t leadMarks[] = {0xC0, 0xE0, 0xF0};
  const char32_t leadLimits[] = {0x20, 0x10, 0x08};  // what the lead byte can still hold
  do {
    continuation[count++] = 0x80 | (lead & 0x3F);
    lead >>= 6;
  } while (lead >= leadLimits[count - 1]);
  put(leadMarks[count - 1] | lead);
  while (count > 0) put(continuation[--count]);
}

inline std::string Utf8(char32_t ch) {
  std::string out;
  AppendUtf8(out, ch);
  return out;
}

#endif  // KAVRO_TESTS_SUPPORT_UTF8_H_
