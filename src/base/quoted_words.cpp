// SPDX-License-Identifier: MIT
#include "base/quoted_words.h"

namespace cord {

std::string_view TakeLine(std::string_view* text) {
  const std::size_t end = text->find('\n');
  std::string_view line = text->substr(0, end);
  *text = end == std::string_view::npos ? std::string_view() : text->substr(end + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::optional<std::vector<std::string>> QuotedWords(std::string_view line) {
  std::vector<std::string> words;
  std::size_t k = 0;
  while (k < line.size()) {
    if (line[k] == ' ' || line[k] == '\t') {
      ++k;
      continue;
    }
    std::string word;
    while (k < line.size() && line[k] != ' ' && line[k] != '\t') {
      if (line[k] != '"') {
        word += line[k++];
        continue;
      }
      const std::size_t close = line.find('"', k + 1);
      if (close == std::string_view::npos) return std::nullopt;
      word.append(line.substr(k + 1, close - k - 1));
      k = close + 1;
    }
    words.push_back(std::move(word));
  }
  return words;
}

}  // namespace cord
