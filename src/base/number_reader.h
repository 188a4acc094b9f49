// SPDX-License-Identifier: MIT
// Reading a number from the text of one item, as the drive table is read:
// lenient, a text without digits is 0, only a value beyond a real fails.
#pragma once

#include <string>
#include <string_view>

namespace cord {

// The characters of a decimal number at the start of `text`, with blanks,
// tabs, CRs and LFs anywhere among them dropped, as "[sign]digits[.digits][E[sign]digits]".
// `end` receives the index of the first character that cannot continue it.
// Returns the empty text when no mantissa digit is there.
std::string ScanNumber(std::string_view text, std::size_t* end);

// The nearest real to a number scanned by ScanNumber, correctly rounded in
// one step; 0 for the empty text and for a value too small to be told from
// 0. Failure 6 (Overflow) beyond a real's range.
float NumberValue(const std::string& scanned);

// An item's text read as a number: the rest after the number is ignored, a
// text with no digits reads as 0, and a value too large for a real is failure 6.
float ReadNumberItem(std::string_view item);

}  // namespace cord
