#ifndef KAVRO_COMMON_CONSOLE_UTF8_DECODER_H_
#define KAVRO_COMMON_CONSOLE_UTF8_DECODER_H_

#include <cstdint>

// One UTF-8 character taken a byte at a time, for input that arrives in
// pieces. What to do with bytes that are no UTF-8 is the caller's choice.
class Utf8Decoder {
 public:
  enum class Step { kMore, kCharacter, kInvalid };

  // Whether the byte begins a character of two to four bytes.
  bool Start(std::uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return Begin(1, lead & 0x1F, 0x80);
    if (lead >= 0xE0 && lead <= 0xEF) return Begin(2, lead & 0x0F, 0x800);
    if (lead >= 0xF0 && lead <= 0xF4) return Begin(3, lead & 0x07, 0x10000);
    return false;
  }
  static bool IsContinuation(std::uint8_t b) { return b >= 0x80 && b <= 0xBF; }
  // A continuation byte of the character begun: kCharacter once it is
  // whole, kInvalid for an overlong form, a surrogate or a value beyond
  // Unicode.
  Step Continue(std::uint8_t b) {
    value_ = (value_ << 6) | (b & 0x3F);
    if (--needed_ > 0) return Step::kMore;
    const bool valid = value_ >= minimum_ && value_ <= 0x10FFFF && !(value_ >= 0xD800 && value_ <= 0xDFFF);
    return valid ? Step::kCharacter : Step::kInvalid;
  }
  bool busy() const { return needed_ > 0; }
  void Reset() { needed_ = 0; }
  char32_t character() const { return value_; }

 private:
  bool Begin(int needed, char32_t bits, char32_t minimum) {
    needed_ = needed;
    value_ = bits;
    minimum_ = minimum;
    return true;
  }

  int needed_ = 0;
  char32_t value_ = 0;
  char32_t minimum_ = 0;
};

#endif  // KAVRO_COMMON_CONSOLE_UTF8_DECODER_H_
