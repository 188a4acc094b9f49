// SPDX-License-Identifier: MIT
// Report texts of sane length: a piece of input quoted cut, with its length,
// and a whole report line cut where it would run on, so no report floods cron's mail.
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

}  // namespace cord
