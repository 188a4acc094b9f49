// SPDX-License-Identifier: MIT
#include "records/drive_table.h"

#include <gtest/gtest.h>

#include "base/failure.h"

namespace cord {
namespace {

// Shows the table as 26 characters, A to Z, with indexes from 1. Any non-zero value is an X, so
// -1, 1 and 2.5 look alike here and exact values need their own checks.
std::string Flags(const DriveTable& table) {
  std::string out;
  for (int letter = 1; letter <= 26; ++letter) out += (table[letter] != 0.0f ? 'X' : '.');
  return out;
}

// Items end at a comma or at CR LF, and text that is no number counts as 0. In "0\n-1\r\n-1\r\n"
// the first item runs on to the first CR LF and reads as 0, so the second -1 belongs to B.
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

// The value is stored as read and not turned into -1, the usual mark of an enabled drive.
TEST(DriveTableTest, HandEditedValueIsKeptAsWritten) {
  DriveTable table;
  ParseDriveTable("1\r\n2.5\r\n", table);
  EXPECT_EQ(table[1], 1.0f);
  EXPECT_EQ(table[2], 2.5f);
}

TEST(DriveTableTest, LinesPastThe26thAreNeverRead) {
  std::string text;
  for (int i = 0; i < 26; ++i) text += " 0 \r\n";
  // The 26 lines before it fill the table, so this value must not even be converted; as the first
  // item it would end the call with failure 6.
  text += "1E39\r\n-1\r\n";  // would overflow if it were read
  DriveTable table;
  ParseDriveTable(text, table);
  EXPECT_EQ(Flags(table), "..........................");
}

TEST(DriveTableTest, OverflowingValueFails) {
  DriveTable table;
  // 1E39 lies above the largest single-precision real, about 3.4E38.
  try {
    ParseDriveTable("1E39\r\n", table);
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), 6);
  }
}

// The result is the number of flags stored, and only those entries change. The table starts with
// every flag set, so "0,0,0" returns 3 and clears A to C, while D to Z keep their X.
TEST(DriveTableTest, TellsHowManyFlagsItRead) {
  struct Case {
    const char* name;
    std::string text;
    int flags;
    std::string set;  // flags of a table that was all -1 before
  };
  std::string lines_27;
  for (int i = 0; i < 27; ++i) lines_27 += "-1 \r\n";
  const Case cases[] = {
      {"empty file", "", 0, "XXXXXXXXXXXXXXXXXXXXXXXXXX"},
      {"one line", " 0 \r\n", 1, ".XXXXXXXXXXXXXXXXXXXXXXXXX"},
      {"three items on a line", "0,0,0", 3, "...XXXXXXXXXXXXXXXXXXXXXXX"},
      {"a line more than a table", lines_27, 26, "XXXXXXXXXXXXXXXXXXXXXXXXXX"},
      // A CR without its LF is never taken: every later item is empty there.
      {"a CR alone", "-1\r-1 \r\n", 26, "X........................."},
      {"blanks before an item take no room", std::string(100'000, ' ') + "0", 1,
       ".XXXXXXXXXXXXXXXXXXXXXXXXX"},
  };
  for (const Case& c : cases) {
    DriveTable table;
    for (int letter = 1; letter <= 26; ++letter) table[letter] = -1.0f;
    EXPECT_EQ(ParseDriveTable(c.text, table), c.flags) << c.name;
    EXPECT_EQ(Flags(table), c.set) << c.name;
  }
  // With three flags read, D: is the first drive without one. A full table gives an empty note.
  EXPECT_EQ(ShortTableNote(3),
            "DRIVES.CFG ends after 3 flags, 26 expected: drives D: to Z: read as not enabled");
  EXPECT_EQ(ShortTableNote(26), "");
}

// An item may be long without being kept whole. For "1x" and 40000 letters the value is settled at
// the x, so the rest is passed over, but 40000 digits exceed the limit of 32767 bytes and fail.
TEST(DriveTableTest, LongItemsAreReadInBoundedRoomAndQuotedCut) {
  struct Case {
    const char* name;
    std::string text;
    int failure;         // 0: none
    // Failure texts quote the first 40 characters of the item and then the number of bytes kept:
    // 201 for the long real, and 32767 for the 40000 digits.
    std::string detail;  // of the failure; else B:'s flag, "X" or "."
  };
  const std::string digits(40'000, '7');
  const Case cases[] = {
      {"a number longer than a DOS text", "0," + digits, kOutOfStringSpace,
       "DRIVES.CFG: the flag of drive B: an item of 40000 bytes, more than 32767: (" +
           std::string(40, '7') + "... (32767 bytes))"},
      {"a long word after a number is not kept", "0,1x" + std::string(40'000, 'y'), 0, "X"},
      {"a long word reads as 0", "0," + std::string(40'000, 'y'), 0, "."},
      {"a number beyond a real, quoted cut", "0,1" + std::string(200, '0'), kOverflow,
       "DRIVES.CFG: the flag of drive B: (1" + std::string(39, '0') +
           "... (201 bytes)) is beyond the range of a real"},
  };
  for (const Case& c : cases) {
    DriveTable table;
    try {
      ParseDriveTable(c.text, table);
      // This line is reached only when nothing was thrown, so a case that expects a failure is
      // caught here.
      EXPECT_EQ(c.failure, 0) << c.name;
      EXPECT_EQ(Flags(table).substr(1, 1), c.detail) << c.name;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number(), c.failure) << c.name;
      EXPECT_EQ(failure.detail(), c.detail) << c.name;
    }
  }
}

// Each flag takes a line of its own: a number with a blank or a minus in front, a blank after it
// and CR LF. Entries never set are written as 0, and the parser reads the text back to the same
// flags.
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
