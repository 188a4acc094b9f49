// SPDX-License-Identifier: MIT
// The lines of a text file, and a line split into words as a DOS command
// line or a CUE sheet splits it: blanks and tabs between words, a word in
// double quotes kept whole, blanks and all.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cord {

// The first line of `text` (ended by LF or CR LF, or the end), taken off it.
std::string_view TakeLine(std::string_view* text);

// The words of `line`, a quoted one without its quotes (`"a b"c` is one
// word `a bc`); nothing when a quote is left open.
std::optional<std::vector<std::string>> QuotedWords(std::string_view line);

}  // namespace cord
