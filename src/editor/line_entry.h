// SPDX-License-Identifier: MIT
// Line entry of the editor: the sysop types a line with the PC editing keys at
// the cursor, and it becomes a fixed-width text or a real, asked again until it reads.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/console.h"
#include "base/key_source.h"

namespace cord {

// Longest line a line entry takes; a key that would make it longer beeps.
constexpr std::size_t kMaxLineLength = 255;

// Edits one line at the cursor until Enter and returns it as typed. Enter
// hides the cursor and ends the line from the cursor's row. Ctrl-C and
// Ctrl-Break write "*Break*" at the end of the line and throw BreakRequested;
// the end of the key source throws Terminated.
std::string EditLine(Console& console, KeySource& keys);

// The text a typed line stands for: leading blanks, tabs and LFs skipped; a
// quoted text runs to the next double quote, otherwise to the first comma with
// trailing blanks dropped. Nothing when characters are left over (a comma).
std::optional<std::string> TextOfLine(std::string_view line);

// The number a typed line stands for (0 for a blank line); nothing when
// anything but blanks, tabs and LFs follows the number. Failure 6 (Overflow)
// for a value beyond a real's range.
std::optional<float> RealOfLine(std::string_view line);

// Line entry of a text field: exactly `width` bytes, left-aligned and blank
// filled, cut to the width. A rejected line is asked for again after "Redo from start".
std::string EnterText(Console& console, KeySource& keys, int width);

// Line entry of a real. A rejected line is asked for again after "Redo from
// start", a value too large for a real after "Overflow" first.
float EnterReal(Console& console, KeySource& keys);

}  // namespace cord
