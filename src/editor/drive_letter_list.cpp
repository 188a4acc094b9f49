// SPDX-License-Identifier: MIT
#include "editor/drive_letter_list.h"

#include "base/drive_letter.h"

namespace cord {

// Walks the table from index 1, the first letter, and lights every flag other than 0, so 1 shows
// as enabled just like -1.
std::string DriveLetterList(Console& console, const DriveTable& table) {
  for (int letter = 1; letter <= kDriveCount; ++letter) {
    console.SetColour(table[letter] != 0.0f ? colour::kBrightWhite : colour::kGrey, colour::kBlack);
    console.WriteText(std::string(1, DriveLetter(letter)), Ending::kNone);
  }
  return std::string();
}

}  // namespace cord
