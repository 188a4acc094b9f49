// SPDX-License-Identifier: MIT
#include "base/report_text.h"

namespace cord {
namespace {

// `keep` bytes of `text` or fewer, not cut inside a UTF-8 sequence (host
// paths and texts are UTF-8; a cut sequence would print as a wrong glyph).
std::string_view Head(std::string_view text, std::size_t keep) {
  while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
  return text.substr(0, keep);
}

std::string Cut(std::string_view text, std::size_t keep) {
  return std::string(Head(text, keep)) + "... (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace

std::string CutQuote(std::string_view text, std::size_t keep) {
  if (text.size() <= keep) return std::string(text);
  return Cut(text, keep);
}

std::string CutLine(std::string_view line) {
  if (line.size() <= kReportLineLimit) return std::string(line);
  // Room for "... (" and ")" and the length's digits and " bytes".
  const std::size_t tail = 5 + std::to_string(line.size()).size() + 7;
  return Cut(line, kReportLineLimit - tail);
}

std::string ShowControls(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      shown += '^';
      shown += static_cast<char>(byte ^ 0x40);
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace cord
