// SPDX-License-Identifier: MIT
#include "base/number_reader.h"

#include <locale.h>
#include <stdlib.h>

#include <cerrno>
#include <cmath>
#include <string_view>

#include "base/failure.h"

namespace cord {

namespace {

bool Skippable(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool Digit(char c) { return c >= '0' && c <= '9'; }

// The "C" locale, so that the decimal point is "." whatever the sysop's
// locale says (the editor takes it from the environment).
locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

}  // namespace

std::string ScanNumber(std::string_view text, std::size_t* end) {
  std::string out;
  std::size_t i = 0;
  auto skip = [&] {
    while (i < text.size() && Skippable(text[i])) ++i;
  };
  // Index just past the last character taken, so the rest starts there.
  std::size_t taken_end = 0;
  skip();
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    out += text[i++];
    taken_end = i;
    skip();
  }
  bool mantissa_digit = false;
  bool point = false;
  while (i < text.size()) {
    char c = text[i];
    if (Digit(c)) {
      mantissa_digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    out += c;
    taken_end = ++i;
    skip();
  }
  if (mantissa_digit && i < text.size() &&
      (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::string exponent = "E";
    ++i;
    skip();
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      exponent += text[i++];
      skip();
    }
    std::size_t exp_end = i;
    bool exp_digit = false;
    while (i < text.size() && Digit(text[i])) {
      exponent += text[i++];
      exp_digit = true;
      exp_end = i;
      skip();
    }
    if (exp_digit) {
      out += exponent;
      taken_end = exp_end;
    } else {
      // "1E" alone: the letter (and a bare sign) count as part of the number.
      taken_end = i;
    }
  }
  if (end != nullptr) *end = taken_end;
  if (!mantissa_digit) return std::string();
  return out;
}

float NumberValue(const std::string& scanned) {
  if (scanned.empty()) return 0.0f;
  // The digits become the nearest single in one correctly rounded step; going
  // through a double first would round twice (1.000000059604644775390625001
  // would read as 1, not as the nearest single, 1.00000012). strtof rounds
  // so, and unlike std::from_chars it does not load the maths library, which
  // costs every start of the updater four file-system calls.
  errno = 0;
  const float value = strtof_l(scanned.c_str(), nullptr, CLocale());
  // Beyond a real: too large is failure 6; too small to be told from 0 reads
  // as 0 of its sign, and a denormal as itself.
  if (errno == ERANGE && std::isinf(value)) Fail(kOverflow);
  return value;
}

float ReadNumberItem(std::string_view item) { return NumberValue(ScanNumber(item, nullptr)); }

}  // namespace cord
