// SPDX-License-Identifier: MIT
#include "base/real.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/coding.h"
#include "base/failure.h"

namespace cord {
namespace {

// Checks the rounding of singles to 16-bit whole numbers and the byte form of singles. ToWhole
// rounds first and tests the range afterwards, so 32767.4 still fits as 32767.
TEST(ToWholeTest, RoundsHalvesToEven) {
  const std::pair<float, int> cases[] = {
      {0.5f, 0}, {1.5f, 2}, {2.5f, 2},         {3.5f, 4},           {-1.0f, -1},       {-2.5f, -2},
      {2.4f, 2}, {2.6f, 3}, {32767.0f, 32767}, {-32768.0f, -32768}, {32767.4f, 32767},
  };
  for (auto [value, whole] : cases) EXPECT_EQ(ToWhole(value), whole) << value;
}

TEST(ToWholeTest, OutsideSixteenBitsIsOverflow) {
  // 32767.5 lies halfway, rounds to the even 32768 and is out of range; -32768.6 rounds to -32769.
  // Infinity and NaN fail the same way.
  const float cases[] = {32767.5f,
                         32768.0f,
                         -32768.6f,
                         1e30f,
                         std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN()};
  for (float value : cases) {
    try {
      ToWhole(value);
      ADD_FAILURE() << "no failure for " << value;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number(), 6) << value;
    }
  }
}

TEST(CodingTest, FloatsAreLittleEndianSingles) {
  char bytes[4];
  EncodeFloat(bytes, 2.5f);  // 0x40200000
  // The explicit length is needed because the bytes begin with NUL, which would end a plain
  // literal.
  EXPECT_EQ(std::string(bytes, 4), std::string("\x00\x00\x20\x40", 4));
  EncodeFloat(bytes, -1.0f);  // 0xBF800000
  EXPECT_EQ(std::string(bytes, 4), std::string("\x00\x00\x80\xbf", 4));
  EXPECT_EQ(DecodeFloat("\x00\x00\x20\x40"), 2.5f);
}

}  // namespace
}  // namespace cord
