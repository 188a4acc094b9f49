#include "base/number_reader.h"

#include <gtest/gtest.h>

#include "base/failure.h"

namespace cord {
namespace {

TEST(NumberReaderTest, ReadsItemsLeniently) {
  const std::pair<const char*, float> cases[] = {
      {"-1", -1.0f},     {" 0 ", 0.0f},      {"1 2", 12.0f},   {"-\t5", -5.0f},
      {"2.5", 2.5f},     {".5", 0.5f},       {"1E3", 1000.0f}, {"1d2", 100.0f},
      {"1e+2", 100.0f},  {"2.5e-1", 0.25f},  {"", 0.0f},       {"word", 0.0f},
      {"-", 0.0f},       {".", 0.0f},        {"12abc", 12.0f}, {"1,2", 1.0f},
      {"1E", 1.0f},      {"3.4.5", 3.4f},    {"+7", 7.0f},     {"\r\n-1", -1.0f},
      {"1E-99999", 0.0f},
  };
  for (auto [text, value] : cases) EXPECT_EQ(ReadNumberItem(text), value) << '"' << text << '"';
}

TEST(NumberReaderTest, ValueBeyondARealIsOverflow) {
  for (const char* text : {"1E39", "-1E39", "3.5E38", "1E99999"}) {
    try {
      ReadNumberItem(text);
      ADD_FAILURE() << "no failure for " << text;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number(), 6) << text;
    }
  }
  EXPECT_EQ(ReadNumberItem("3.4028235E38"), 3.4028235e38f);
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
