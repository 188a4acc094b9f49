// SPDX-License-Identifier: MIT
// Report texts of sane length that no input can forge: a piece of input quoted
// cut, with its length, a whole report line cut where it would run on, so no
// report floods cron's mail, and host strings with their control bytes shown.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cord {

// The longest detail line a report prints, in bytes.
constexpr std::size_t kReportLineLimit = 400;
// How much of a long piece of input a report quotes.
constexpr std::size_t kQuoteLimit = 40;

// `text` itself when it has at most `keep` bytes; else its first bytes,
// "..." and its length: "12345678901234567890... (50000000 bytes)".
std::string CutQuote(std::string_view text, std::size_t keep = kQuoteLimit);

// `line` itself when it has at most kReportLineLimit bytes; else cut so that
// with "... (N bytes)" after it the line has kReportLineLimit bytes at most.
std::string CutLine(std::string_view line);

// `text` (a host path, a link's text, a name) with every control byte shown
// in caret notation, as `cat -v` shows it: a newline as "^J", ESC as "^[",
// DEL as "^?"; other bytes as they are. Every host string put into a report
// goes through it, so that no name can end a report line and forge the next.
std::string ShowControls(std::string_view text);

}  // namespace cord
