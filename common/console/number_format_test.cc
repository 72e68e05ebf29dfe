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

// The format as printf's exact expansion gives it (every digit of the
// binary value, rounded half up here), for floats spread over the whole
// range: every 4099th bit pattern, both signs, normal and subnormal.
std::string FromPrintf(float value) {
  std::string out(1, std::signbit(value) && value != 0 ? '-' : ' ');
  const double magnitude = std::fabs(static_cast<double>(value));
  if (magnitude == 0) return out + "0";
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, "%.120e", magnitude);
  std::string digits(1, buffer[0]);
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
  const int e = firstPower - (n - 1);
  if (std::abs(e) > 7 || n + e > 7) {
    out += d[0];
    if (n > 1) out.append(".").append(d, 1);
    char tail[16];
    std::snprintf(tail, sizeof tail, "E%c%02d", n - 1 + e < 0 ? '-' : '+', std::abs(n - 1 + e));
    return out + tail;
  }
  if (n + e >= 1) {
    if (n + e >= n) return out.append(d).append(static_cast<size_t>(e), '0');
    return out.append(d, 0, static_cast<size_t>(n + e)).append(".").append(d, static_cast<size_t>(n + e));
  }
  return out.append(".").append(static_cast<size_t>(-(n + e)), '0').append(d);
}

TEST(FormatNumber, AgreesWithTheExactExpansionOverTheWholeRange) {
  int mismatches = 0;
  for (std::uint64_t pattern = 0; pattern < 0x7F800000u && mismatches < 10; pattern += 4099) {
    for (const std::uint32_t sign : {0u, 0x80000000u}) {
      const std::uint32_t bits = static_cast<std::uint32_t>(pattern) | sign;
      float value;
      std::memcpy(&value, &bits, sizeof value);
      const std::string want = FromPrintf(value);
      const std::string got = FormatNumber(value);
      if (got != want) {
        ++mismatches;
        ADD_FAILURE() << "bits 0x" << std::hex << bits << ": " << got << ", want " << want;
      }
    }
  }
}

}  // namespace
