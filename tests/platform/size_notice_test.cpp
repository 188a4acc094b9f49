// SPDX-License-Identifier: MIT
// The small-terminal notice fits its row at every width down to 20 columns
// and still names the size needed and the size there is.
#include "platform/size_notice.h"

#include <gtest/gtest.h>

namespace cord {
namespace {

TEST(SizeNoticeTest, FitsEveryWidthAndNamesBothSizes) {
  struct Case {
    int columns, rows;
  };
  const Case sizes[] = {{20, 5}, {40, 20}, {79, 25}, {80, 24}, {200, 100}};
  for (const Case& size : sizes) {
    for (int width = 20; width <= 80; ++width) {
      const std::string notice = SizeNotice(80, 25, size.columns, size.rows, width);
      EXPECT_LE(notice.size(), static_cast<std::size_t>(width)) << notice;
      // Both sizes whole, in one of the two spellings.
      const std::string has = std::to_string(size.columns) +
                              (notice.find(" x ") != std::string::npos ? " x " : "x") +
                              std::to_string(size.rows);
      EXPECT_NE(notice.find("80"), std::string::npos) << width << ": " << notice;
      EXPECT_TRUE(notice.ends_with(has)) << width << ": " << notice;
    }
  }
  EXPECT_EQ(SizeNotice(80, 25, 60, 10, 60), "Needs a terminal of 80 x 25; this one is 60 x 10");
  EXPECT_EQ(SizeNotice(80, 25, 40, 20, 40), "Needs 80 x 25; this is 40 x 20");
  EXPECT_EQ(SizeNotice(80, 25, 20, 5, 20), "Need 80x25: 20x5");
  EXPECT_EQ(SizeNotice(80, 25, 5, 5, 5), "Need ");
}

}  // namespace
}  // namespace cord
