// SPDX-License-Identifier: MIT
#include "base/number_reader.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/failure.h"

namespace cord {
namespace {

TEST(NumberReaderTest, ReadsItemsLeniently) {
  const std::pair<const char*, float> cases[] = {
      {"-1", -1.0f},      {" 0 ", 0.0f},    {"1 2", 12.0f},  {"-\t5", -5.0f},  {"2.5", 2.5f},
      {".5", 0.5f},       {"1E3", 1000.0f}, {"1d2", 100.0f}, {"1e+2", 100.0f}, {"2.5e-1", 0.25f},
      {"", 0.0f},         {"word", 0.0f},   {"-", 0.0f},     {".", 0.0f},      {"12abc", 12.0f},
      {"1,2", 1.0f},      {"1E", 1.0f},     {"3.4.5", 3.4f}, {"+7", 7.0f},     {"\r\n-1", -1.0f},
      {"1E-99999", 0.0f},
  };
  for (auto [text, value] : cases) EXPECT_EQ(ReadNumberItem(text), value) << '"' << text << '"';
}

TEST(NumberReaderTest, ValueBeyondARealIsOverflow) {
  for (const char* text :
       {"1E39", "-1E39", "3.5E38", "1E99999", "3.4028235677973366163753939545814256845E38"}) {
    try {
      ReadNumberItem(text);
      ADD_FAILURE() << "no failure for " << text;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number(), 6) << text;
    }
  }
  EXPECT_EQ(ReadNumberItem("3.4028235E38"), 3.4028235e38f);
}

// The digits become the nearest single in one rounding, never through a
// double first: just above the halfway point between 1 and the next single
// is the next single.
TEST(NumberReaderTest, ReadsTheNearestSingle) {
  const std::pair<const char*, float> cases[] = {
      {"1.000000059604644775390625001", 1.00000012f},
      {"1.000000059604644775390625", 1.0f},  // exactly halfway: to even
      {"1.0000000596046447753906249", 1.0f},
      {"16777217", 16777216.0f},
      {"16777219", 16777220.0f},
      {"+0.1", 0.1f},
      {"-1E-46", 0.0f},
      {"1E-40", 1e-40f},
      {"3.40282356779733661E38", 3.4028235e38f},  // just below the halfway to infinity
  };
  for (auto [text, value] : cases) EXPECT_EQ(ReadNumberItem(text), value) << text;
  EXPECT_TRUE(std::signbit(ReadNumberItem("-1E-46")));
}

TEST(NumberReaderTest, ScanTellsWhereTheNumberEnds) {
  std::size_t end = 0;
  EXPECT_EQ(ScanNumber(" 1 2 x", &end), "12");
  EXPECT_EQ(end, 4u);
  EXPECT_EQ(ScanNumber("- 5E 2", &end), "-5E2");
  EXPECT_EQ(end, 6u);
}

}  // namespace
}  // namespace cord
