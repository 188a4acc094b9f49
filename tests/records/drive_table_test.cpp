// SPDX-License-Identifier: MIT
#include "records/drive_table.h"

#include <gtest/gtest.h>

#include "base/failure.h"

namespace cord {
namespace {

std::string Flags(const DriveTable& table) {
  std::string out;
  for (int letter = 1; letter <= 26; ++letter) out += (table[letter] != 0.0f ? 'X' : '.');
  return out;
}

TEST(DriveTableTest, ParsesItemsByTheLenientRules) {
  struct Case {
    const char* name;
    std::string text;
    std::string flags;  // X for a non-zero flag, A to Z
  };
  const Case cases[] = {
      {"single line enables A only", "-1 \r\n", "X........................."},
      {"empty file", "", ".........................."},
      {"third line", " 0 \r\n 0 \r\n-1 \r\n", "..X......................."},
      {"commas separate items", "0,-1,1", ".XX......................."},
      {"a word reads as 0", "yes\r\n-1\r\n", ".X........................"},
      {"empty lines read as 0", "\r\n\r\n-1\r\n", "..X......................."},
      {"a line feed alone does not end an item", "0\n-1\r\n-1\r\n", ".X........................"},
      {"blanks around items", "   -1   \r\n  -1  ,  -1", "XXX......................."},
  };
  for (const Case& c : cases) {
    DriveTable table;
    ParseDriveTable(c.text, table);
    EXPECT_EQ(Flags(table), c.flags) << c.name;
  }
}

TEST(DriveTableTest, HandEditedValueIsKeptAsWritten) {
  DriveTable table;
  ParseDriveTable("1\r\n2.5\r\n", table);
  EXPECT_EQ(table[1], 1.0f);
  EXPECT_EQ(table[2], 2.5f);
}

TEST(DriveTableTest, LinesPastThe26thAreNeverRead) {
  std::string text;
  for (int i = 0; i < 26; ++i) text += " 0 \r\n";
  text += "1E39\r\n-1\r\n";  // would overflow if it were read
  DriveTable table;
  ParseDriveTable(text, table);
  EXPECT_EQ(Flags(table), "..........................");
}

TEST(DriveTableTest, OverflowingValueFails) {
  DriveTable table;
  try {
    ParseDriveTable("1E39\r\n", table);
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), 6);
  }
}

TEST(DriveTableTest, FormatWritesTwentySixLinesThatReadBack) {
  DriveTable table;
  table[3] = -1.0f;
  std::string text = FormatDriveTable(table);
  std::string expected;
  for (int letter = 1; letter <= 26; ++letter) expected += letter == 3 ? "-1 \r\n" : " 0 \r\n";
  EXPECT_EQ(text, expected);
  DriveTable back;
  ParseDriveTable(text, back);
  EXPECT_EQ(Flags(back), "..X.......................");
}

}  // namespace
}  // namespace cord
