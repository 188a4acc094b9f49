#include "editor/drive_letter_list.h"

namespace cord {

std::string DriveLetterList(Console& console, const DriveTable& table) {
  for (int letter = 1; letter <= 26; ++letter) {
    console.SetColour(table[letter] != 0.0f ? 15 : 7, 0);
    console.WriteText(std::string(1, static_cast<char>(letter + 64)), Ending::kNone);
  }
  return std::string();
}

}  // namespace cord
