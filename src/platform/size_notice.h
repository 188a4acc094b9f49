// SPDX-License-Identifier: MIT
// The notice on the last row of a terminal smaller than the console: the
// size needed and the size it has, in as many words as the width allows.
#pragma once

#include <string>

namespace cord {

// The longest of the notice's forms that fits in `width` columns, from
// "Needs a terminal of 80 x 25; this one is 40 x 20" down to "Need 80x25: 40x20"
// (the shortest, cut at `width` only below 20 columns).
std::string SizeNotice(int needed_columns, int needed_rows, int columns, int rows, int width);

}  // namespace cord
