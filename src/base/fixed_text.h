// SPDX-License-Identifier: MIT
// Fixed-width text fields of the record files: exactly N bytes, blank padded,
// cut when too long, NUL bytes where never written.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace cord {

template <std::size_t N>
class FixedText {
 public:
  static constexpr std::size_t kWidth = N;

  // A field that was never written holds NUL bytes.
  FixedText() { bytes_.fill('\0'); }

  // Copies `text` left-aligned: blanks fill a shorter text, a longer one is cut.
  void Assign(std::string_view text) {
    std::size_t n = text.size() < N ? text.size() : N;
    for (std::size_t i = 0; i < n; ++i) bytes_[i] = text[i];
    for (std::size_t i = n; i < N; ++i) bytes_[i] = ' ';
  }

  // All N bytes, trailing blanks and NUL bytes included.
  std::string Text() const { return std::string(bytes_.data(), N); }

  char* data() { return bytes_.data(); }
  const char* data() const { return bytes_.data(); }
  bool operator==(const FixedText&) const = default;

 private:
  std::array<char, N> bytes_;
};

using Text80 = FixedText<80>;
using Text40 = FixedText<40>;

}  // namespace cord
