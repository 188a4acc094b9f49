// SPDX-License-Identifier: MIT
// The text rules of stored fields: cleaning NUL bytes and blanks, and the
// upper-casing used for keys and directories.
#pragma once

#include <string>
#include <string_view>

#include "base/fixed_text.h"

namespace cord {

// Turns every NUL byte of `field` into a blank, in place, and returns the
// result trimmed of blanks (only 20h) at both ends.
std::string CleanField(std::string& field);

// Cleans a record field: its NUL bytes become blanks in the field itself, and
// the trimmed text is returned for use.
template <std::size_t N>
std::string CleanAndStore(FixedText<N>& field) {
  std::string text = field.Text();
  std::string trimmed = CleanField(text);
  for (std::size_t i = 0; i < N; ++i) field.data()[i] = text[i];
  return trimmed;
}

// `text` without the blanks (20h) at its end, as a name from a fixed-width
// field is used.
inline std::string_view TrimTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// a to z become A to Z; every other byte stays.
std::string UpperCase(std::string_view text);

}  // namespace cord
