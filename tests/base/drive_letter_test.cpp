// SPDX-License-Identifier: MIT
// Drive letters and numbers: both cases name a drive, the bytes beside the
// letters name none.
#include "base/drive_letter.h"

#include <gtest/gtest.h>

namespace cord {
namespace {

TEST(DriveLetterTest, LettersAndTheirNumbers) {
  struct Case {
    char letter;
    int number;
  };
  const Case cases[] = {
      {'A', 1},
      {'C', 3},
      {'Z', 26},
      {'a', 1},
      {'z', 26},
      // The bytes right before and after each run of letters, and a high byte.
      {'@', 0},
      {'[', 0},
      {'`', 0},
      {'{', 0},
      {'1', 0},
      {':', 0},
      {'\0', 0},
      {'\xC1', 0},
  };
  for (const Case& c : cases) EXPECT_EQ(DriveNumber(c.letter), c.number) << int(c.letter);
  for (int drive = 1; drive <= kDriveCount; ++drive)
    EXPECT_EQ(DriveNumber(DriveLetter(drive)), drive);
  EXPECT_EQ(DriveLetter(1), 'A');
  EXPECT_EQ(DriveLetter(kDriveCount), 'Z');
}

}  // namespace
}  // namespace cord
