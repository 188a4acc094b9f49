// SPDX-License-Identifier: MIT
#include "base/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace cord {
namespace {

// Checks the text forms of numbers against fixed strings and against std::to_string. A value that
// is not negative starts with a blank where the minus sign would stand, and no blank follows the
// digits.
struct NumberCase {
  float value;
  const char* text;
};

TEST(NumberTextTest, PrintsSevenSignificantDigitsPlainOrScientific) {
  const NumberCase cases[] = {
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {-1.0f, "-1"},
      {5.0f, " 5"},
      {2.5f, " 2.5"},
      {0.5f, " .5"},
      {100.0f, " 100"},
      {-3.0f, "-3"},
      {1234567.0f, " 1234567"},
      {12345678.0f, " 1.234568E+07"},
      {12345665.0f, " 1.234567E+07"},  // exactly halfway on the eighth digit: rounds up
      {10000000.0f, " 1E+07"},
      {9999999.0f, " 9999999"},
      {0.009999999776482582f, " .01"},  // the carry runs through every digit
      {99999997952.0f, " 1E+11"},
      {0.0000001f, " .0000001"},
      {0.00000001f, " 1E-08"},
      {1.0f / 3.0f, " .3333333"},
      {-2.5f, "-2.5"},
      {0.0001234f, " .0001234"},
      {1.5e-10f, " 1.5E-10"},
      {3.4028235e38f, " 3.402823E+38"},
      {123.456f, " 123.456"},
      {1e7f + 8.0f, " 1.000001E+07"},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(NumberText(c.value), c.text) << "value " << c.value;
  }
}

TEST(NumberTextTest, WholeNumbersBelowTenMillionAreTheirDigits) {
  // Every whole number of up to 5 digits, then samples up to 9999999.
  for (long n = 0; n < 10000000; n = n < 100000 ? n + 1 : n * 3 + 7) {
    // Zero comes up twice, since -0 is plain 0 for a long, and both times expects " 0".
    for (long v : {n, -n}) {
      std::string expected = (v < 0 ? "-" : " ") + std::to_string(v < 0 ? -v : v);
      // A float holds whole numbers exactly up to 16777216, so the cast loses no digit in this
      // range.
      ASSERT_EQ(NumberText(static_cast<float>(v)), expected) << v;
    }
  }
}

TEST(NumberTextTest, IntegerFormKeepsAllDigits) {
  EXPECT_EQ(IntegerText(71), " 71");
  EXPECT_EQ(IntegerText(0), " 0");
  EXPECT_EQ(IntegerText(-52), "-52");
  // Nine digits stay plain here, while NumberText turns scientific from 10000000 on.
  EXPECT_EQ(IntegerText(123456789), " 123456789");
}

}  // namespace
}  // namespace cord
