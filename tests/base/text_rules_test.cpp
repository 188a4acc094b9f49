// SPDX-License-Identifier: MIT
#include "base/text_rules.h"

#include <gtest/gtest.h>

namespace cord {
namespace {

// Checks the rules for fixed-width text fields. CleanField changes the field itself only by
// turning NUL into a blank; the trimming shows in the returned text alone, so the padded field
// keeps its blanks.
TEST(CleanFieldTest, NulBytesBecomeBlanksInPlaceAndResultIsTrimmed) {
  std::string nuls(80, '\0');
  EXPECT_EQ(CleanField(nuls), "");
  EXPECT_EQ(nuls, std::string(80, ' '));

  std::string padded = "  A:\\X  ";
  EXPECT_EQ(CleanField(padded), "A:\\X");
  EXPECT_EQ(padded, "  A:\\X  ");

  // Only the blank is trimmed; tabs and other control bytes stay.
  std::string tabbed = std::string("\tA\0", 3);
  EXPECT_EQ(CleanField(tabbed), "\tA");
}

TEST(CleanFieldTest, CleanAndStoreLeavesNoNulInTheField) {
  Text40 field;
  // A new Text40 holds 40 NUL bytes, so the 38 after "GO" must come back as blanks.
  field.data()[0] = 'G';
  field.data()[1] = 'O';
  EXPECT_EQ(CleanAndStore(field), "GO");
  EXPECT_EQ(field.Text(), "GO" + std::string(38, ' '));
}

TEST(FixedTextTest, AssignPadsAndCuts) {
  Text40 field;
  EXPECT_EQ(field.Text(), std::string(40, '\0'));
  field.Assign(std::string(45, 'x'));
  EXPECT_EQ(field.Text(), std::string(40, 'x'));
  field.Assign("abc");
  EXPECT_EQ(field.Text(), "abc" + std::string(37, ' '));
}

TEST(UpperCaseTest, OnlyAsciiLettersChange) {
  // The byte 0x82 and the brace right after z stay as they are.
  EXPECT_EQ(UpperCase("c:\\bbs\x82z{"), "C:\\BBS\x82Z{");
}

}  // namespace
}  // namespace cord
