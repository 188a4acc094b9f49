// SPDX-License-Identifier: MIT
#include "base/text_rules.h"

namespace cord {

// Blanks inside the text stay. A field of blanks alone gives an empty string; otherwise "  AB "
// has first 2 and last 3, so 2 characters return.
std::string CleanField(std::string& field) {
  for (char& c : field) {
    if (c == '\0') c = ' ';
  }
  std::size_t first = field.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  std::size_t last = field.find_last_not_of(' ');
  return field.substr(first, last - first + 1);
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace cord
