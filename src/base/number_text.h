// SPDX-License-Identifier: MIT
// The printed form of numbers, on the screen and in the drive table: a sign
// character (blank or minus) and 7 significant digits, plain or scientific.
#pragma once

#include <string>

namespace cord {

// Text of a real: blank or "-", then the digits rounded to 7 significant
// digits (an eighth digit of 5 or more rounds up), plain notation where the
// point falls within 7 places of the digits, otherwise d.dddE+XX.
// The blank that follows a printed number is not part of it.
std::string NumberText(float value);

// Text of a whole number held as an integer (failure numbers): sign character
// and all its digits.
std::string IntegerText(long value);

}  // namespace cord
