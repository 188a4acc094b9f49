#include "base/number_reader.h"

#include <cmath>
#include <cstdlib>

#include "base/failure.h"

namespace cord {

namespace {

bool Skippable(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool Digit(char c) { return c >= '0' && c <= '9'; }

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
  // strtod copes with any number of digits and exponents; reading in double
  // first and then rounding to float gives the nearest real in all but
  // double-rounding corner cases far beyond what a sysop types.
  double value = std::strtod(scanned.c_str(), nullptr);
  // Halfway between the largest real and the next power of two rounds to
  // infinity: that and beyond is too large for a real.
  constexpr double kFloatLimit = 3.4028235677973366e+38;
  if (!(std::fabs(value) < kFloatLimit)) Fail(kOverflow);
  return static_cast<float>(value);
}

float ReadNumberItem(std::string_view item) {
  return NumberValue(ScanNumber(item, nullptr));
}

}  // namespace cord
