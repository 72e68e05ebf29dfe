#include "common/console/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

struct Case {
  float value;
  const char* text;
};

void ExpectAll(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    EXPECT_EQ(FormatNumber(c->value), c->text) << "value " << c->value;
  }
}

TEST(FormatNumber, DocumentedExamples) {
  const Case cases[] = {
      {0, " 0"},         {2, " 2"},  {10, " 10"},           {2.5f, " 2.5"},       {0.5f, " .5"},
      {0.001f, " .001"}, {-3, "-3"}, {1000000, " 1000000"}, {10000000, " 1E+07"}, {12345678, " 1.234568E+07"},
  };
  ExpectAll(std::begin(cases), std::end(cases));
}

// An eighth significant digit of exactly 5 rounds up, also where the
// binary value is an exact decimal tie (printf would round those to even).
TEST(FormatNumber, RoundsTheEighthDigitHalfUp) {
  const Case cases[] = {
      {12345675, " 1.234568E+07"},  // tie, round to even would keep 7
      {12345665, " 1.234567E+07"},  // tie, round to even would keep 6
      {12345674, " 1.234567E+07"},        {12345664, " 1.234566E+07"},
      {12345676, " 1.234568E+07"},        {1234566.5f, " 1234567"},  // exact tie below the exponent form
      {1234566.25f, " 1234566"},          {1234567.5f, " 1234568"},
      {0.00048828125f, " 4.882813E-04"},  // 2^-11, digits 48828125 exactly
      {0.000244140625f, " 2.441406E-04"}, {-12345665, "-1.234567E+07"},
      {-1234566.5f, "-1234567"},
  };
  ExpectAll(std::begin(cases), std::end(cases));
}

// Floats near powers of ten lie a little below them; the rounding carries
// through every 9 into a new leading digit.
TEST(FormatNumber, RoundingCarriesIntoANewDigit) {
  const Case cases[] = {
      {0.01f, " .01"},                                  // 0.0099999997764...
      {1e-5f, " .00001"},                               // 9.9999997473...E-06
      {1e-6f, " .000001"},                              // 9.9999999747...E-07
      {1e-8f, " 1E-08"},                                // 9.9999999392...E-09
      {1e11f, " 1E+11"},                                // 99999997952
      {-1e11f, "-1E+11"},  {0.99999994f, " .9999999"},  // largest float below 1: eighth digit 4
  };
  ExpectAll(std::begin(cases), std::end(cases));
}

TEST(FormatNumber, ChoosesBetweenPlainAndExponentForm) {
  const Case cases[] = {
      {9999999, " 9999999"},        // seven digits still plain
      {12345670, " 1.234567E+07"},  // n + e = 8
      {100000000, " 1E+08"},       {123.25f, " 123.25"},         {0.1f, " .1"},
      {1.0f / 3, " .3333333"},     {2.0f / 3, " .6666667"},      {1e-7f, " .0000001"},  // e = -7: plain
      {1.5e-7f, " 1.5E-07"},  // e = -8: exponent form
      {0.0001234f, " .0001234"},   {0.00012345f, " 1.2345E-04"}, {-0.5f, "-.5"},
      {-0.001f, "-.001"},          {-1e-7f, "-.0000001"},        {-123456.7f, "-123456.7"},
  };
  ExpectAll(std::begin(cases), std::end(cases));
}

TEST(FormatNumber, ExtremesOfSinglePrecision) {
  const Case cases[] = {
      {std::numeric_limits<float>::max(), " 3.402823E+38"},
      {-std::numeric_limits<float>::max(), "-3.402823E+38"},
      {std::numeric_limits<float>::min(), " 1.175494E-38"},  // smallest normal
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
      {-std::numeric_limits<float>::denorm_min(), "-1.401298E-45"},
      {3e-40f, " 2.999998E-40"},  // a subnormal, 2.99999784...E-40
      {-0.0f, " 0"},
  };
  ExpectAll(std::begin(cases), std::end(cases));
}

// What a damaged number record may hold.
TEST(FormatNumber, InfinityAndNaNByName) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(FormatNumber(inf), " INF");
  EXPECT_EQ(FormatNumber(-inf), "-INF");
  EXPECT_EQ(FormatNumber(nan), " NAN");
  EXPECT_EQ(FormatNumber(std::copysign(nan, -1.0f)), " NAN");
}

// A number's significant digits and the power of ten of the first, read
// from the text whatever its layout (plain, with a point, or with an
// exponent), and its sign.
struct Significant {
  bool negative = false;
  std::string digits;  // without leading or trailing zeros
  int firstPower = 0;
  bool operator==(const Significant&) const = default;
};

Significant ReadBack(const std::string& text) {
  Significant read;
  read.negative = text[0] == '-';
  std::string body = text.substr(1);
  int exponent = 0;
  if (const std::size_t e = body.find('E'); e != std::string::npos) {
    exponent = std::atoi(body.c_str() + e + 1);
    body.resize(e);
  }
  const std::size_t point = body.find('.') == std::string::npos ? body.size() : body.find('.');
  bool begun = false;
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '.' || (!begun && body[i] == '0')) continue;
    if (!begun) read.firstPower = static_cast<int>(i < point ? point - i - 1 : point - i) + exponent;
    begun = true;
    read.digits.push_back(body[i]);
  }
  read.digits.erase(read.digits.find_last_not_of('0') + 1);
  return read;
}

// The same of the C library's own seven significant digits of the value
// (printf's correctly rounded %.6e); false for an exact tie at the eighth
// digit, which printf rounds to even (those are held to rounding half up
// above, by hand).
bool FromPrintf(float value, Significant& want) {
  const double magnitude = std::fabs(static_cast<double>(value));
  char exact[160];
  std::snprintf(exact, sizeof exact, "%.120e", magnitude);
  const std::string expansion(exact, std::strchr(exact, 'e'));  // d.ddd...
  if (expansion[8] == '5' && expansion.find_first_not_of('0', 9) == std::string::npos) return false;
  char rounded[32];
  std::snprintf(rounded, sizeof rounded, "%.6e", magnitude);
  want.negative = std::signbit(value);
  want.digits = std::string(1, rounded[0]) + std::string(rounded + 2, 6);
  want.digits.erase(want.digits.find_last_not_of('0') + 1);
  want.firstPower = std::atoi(std::strchr(rounded, 'e') + 1);
  return true;
}

// The digits are the value's, rounded to seven, for floats spread over the
// whole range: every 4099th bit pattern, both signs, normal and subnormal.
// (Which layout each number takes is held by hand, above.)
TEST(FormatNumber, ItsDigitsAreTheValuesOverTheWholeRange) {
  int mismatches = 0;
  int compared = 0;
  for (std::uint64_t pattern = 4099; pattern < 0x7F800000u && mismatches < 10; pattern += 4099) {
    for (const std::uint32_t sign : {0u, 0x80000000u}) {
      const std::uint32_t bits = static_cast<std::uint32_t>(pattern) | sign;
      float value;
      std::memcpy(&value, &bits, sizeof value);
      Significant want;
      if (!FromPrintf(value, want)) continue;
      ++compared;
      const std::string got = FormatNumber(value);
      if (ReadBack(got) != want) {
        ++mismatches;
        ADD_FAILURE() << "bits 0x" << std::hex << bits << ": " << got << ", want the digits " << want.digits
                      << std::dec << " from 10^" << want.firstPower;
      }
    }
  }
  EXPECT_GT(compared, 1'000'000);
}

// The reading back itself, on each layout.
TEST(FormatNumber, ReadBackTakesEachLayout) {
  EXPECT_EQ(ReadBack(" 1000000"), (Significant{false, "1", 6}));
  EXPECT_EQ(ReadBack("-123.25"), (Significant{true, "12325", 2}));
  EXPECT_EQ(ReadBack(" .0001234"), (Significant{false, "1234", -4}));
  EXPECT_EQ(ReadBack(" 1.234568E+07"), (Significant{false, "1234568", 7}));
  EXPECT_EQ(ReadBack("-1.5E-07"), (Significant{true, "15", -7}));
}

}  // namespace
