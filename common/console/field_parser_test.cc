#include "common/console/field_parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

TEST(ParseTextField, AcceptedLines) {
  const struct {
    const char* line;
    const char* value;
  } cases[] = {
      {"", ""},
      {"    ", ""},
      {"  hello  ", "hello"},
      {"Hello World", "Hello World"},  // case and inner spaces kept
      {"\t hello", "hello"},
      {"hello\t", "hello\t"},  // only trailing spaces are cut
      {"\"a, b\"", "a, b"},
      {"  \"  padded  \"  ", "  padded  "},
      {"\"abc\"\t ", "abc"},
      {"\"unclosed, to the end  ", "unclosed, to the end  "},
      {"\"\"", ""},
      {"\"", ""},
      {"ab\"c", "ab\"c"},                    // a quote counts only at the start
      {"it's \x82t\xE9", "it's \x82t\xE9"},  // code page 437 bytes as they are
  };
  for (const auto& c : cases) {
    const auto value = ParseTextField(c.line);
    ASSERT_TRUE(value.has_value()) << "line [" << c.line << "]";
    EXPECT_EQ(*value, c.value) << "line [" << c.line << "]";
  }
}

TEST(ParseTextField, RefusedLines) {
  const char* const cases[] = {
      "a, b", ",", "a,", "  ,b", "\"abc\" x", "\"abc\",", "\"a\"\"b\"", "\"a\" \"b\"",
  };
  for (const char* line : cases) EXPECT_FALSE(ParseTextField(line).has_value()) << "line [" << line << "]";
}

// What a script's author is told about a refused line.
TEST(FieldRefusal, NamesTheReason) {
  for (const char* line : {"a, b", "  ,b", "Gold, gems and glory"}) {
    EXPECT_EQ(TextFieldRefusal(line), "a text that holds a comma must be typed inside double quotes") << line;
  }
  for (const char* line : {"\"abc\" x", " \t\"a\",", "\"a\" \"b\""}) {
    EXPECT_EQ(TextFieldRefusal(line), "only blanks may follow the closing double quote") << line;
  }
  for (const char* line : {"abc", "12abc", "1e", "--5"}) {
    EXPECT_EQ(NumberFieldRefusal(line), "the answer is not a number") << line;
  }
  EXPECT_EQ(NumberFieldRefusal("5,6"), "one number only: a comma begins a second field");
}

TEST(ParseTextField, KeepsAFullLengthLine) {
  const std::string line(255, 'x');
  EXPECT_EQ(ParseTextField(line), line);
}

TEST(ParseNumberField, AcceptedLines) {
  const float maxFloat = std::numeric_limits<float>::max();
  const struct {
    const char* line;
    float value;
  } cases[] = {
      {"", 0},
      {"   ", 0},
      {" 12 ", 12},
      {"1 2", 12},
      {"-2.5e1", -25},
      {"+7", 7},
      {".5", 0.5f},
      {"5.", 5},
      {"1.5D2", 150},
      {"1.5d-2", 0.015f},
      {"2E+3", 2000},
      {"- 3", -3},
      {"1 . 5 e 1", 15},
      {"\t42\t", 42},
      {"007", 7},
      {"0.1", 0.1f},
      {"16777217", 16777216},  // rounded to single precision
      {"3.4028235e38", maxFloat},
      {"1e-45", std::numeric_limits<float>::denorm_min()},
      {"1e-50", 0},  // too small for single precision: 0
      {"-1e-50", 0},
      {"0e999999999999", 0},
      {"0.00000000000000000000000000000000000000000001e45", 10},
      {"12345678901234567890e-19", 1.2345679f},
  };
  for (const auto& c : cases) {
    const NumberField field = ParseNumberField(c.line);
    ASSERT_EQ(field.status, NumberField::Status::kValue) << "line [" << c.line << "]";
    EXPECT_EQ(field.value, c.value) << "line [" << c.line << "]";
  }
}

TEST(ParseNumberField, NegativeZeroReadsAsZero) {
  for (const char* line : {"-0", "-0.0e5", "-1e-99"}) {
    const NumberField field = ParseNumberField(line);
    ASSERT_EQ(field.status, NumberField::Status::kValue) << line;
    EXPECT_FALSE(std::signbit(field.value)) << line;
  }
}

TEST(ParseNumberField, RefusedLines) {
  const char* const cases[] = {
      "abc",   "5,6",    "12abc", ".",     "-",   "+",   "1e",    "1e+",  "e5",
      "1.2.3", "--1",    "1-",    "12!",   "12#", "12%", "&H10",  "&O17", "1e5.5",
      "1,",    "\"12\"", "1 2 a", "1e2e3", ",",   "+-1", "1d+-2", "0x10",
  };
  for (const char* line : cases) {
    EXPECT_EQ(ParseNumberField(line).status, NumberField::Status::kRefused) << "line [" << line << "]";
  }
}

TEST(ParseNumberField, OverflowBeyondSinglePrecision) {
  const char* const cases[] = {
      "1e39",
      "-1e39",
      "3.4028236e38",
      "1e999999999999999999",
      "99999999999999999999999999999999999999999",
      "0.0001e43",
  };
  for (const char* line : cases) {
    EXPECT_EQ(ParseNumberField(line).status, NumberField::Status::kOverflow) << "line [" << line << "]";
  }
}

}  // namespace
