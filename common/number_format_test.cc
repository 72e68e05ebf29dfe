#include "common/number_format.h"

#include <gtest/gtest.h>

TEST(FormatNumber, DocumentedExamples) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {0, " 0"},         {2, " 2"},         {10, " 10"},           {2.5f, " 2.5"},
      {0.5f, " .5"},     {0.001f, " .001"}, {-3, "-3"},            {1000000, " 1000000"},
      {10000000, " 1E+07"}, {12345678, " 1.234568E+07"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.value), c.text) << c.value;
}
