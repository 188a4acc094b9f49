// SPDX-License-Identifier: MIT
// Drive letters and their numbers: A is drive 1 and Z drive 26, as the drive
// table, the drive walk and the drive map count them.
#pragma once

namespace cord {

// The drives there are, A to Z.
constexpr int kDriveCount = 26;

// The upper-case letter of drive `drive` (1 for A to 26 for Z).
constexpr char DriveLetter(int drive) { return static_cast<char>('A' + drive - 1); }

// The number of the drive a letter names (1 for A or a to 26 for Z or z);
// 0 for any other byte, which names no drive.
constexpr int DriveNumber(char letter) {
  if (letter >= 'A' && letter <= 'Z') return letter - 'A' + 1;
  if (letter >= 'a' && letter <= 'z') return letter - 'a' + 1;
  return 0;
}

}  // namespace cord
