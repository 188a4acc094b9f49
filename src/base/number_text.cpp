// SPDX-License-Identifier: MIT
#include "base/number_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace cord {

namespace {

// The first eight significant decimal digits of |value| (exact, not rounded)
// and the decimal exponent of the first one, so that value = d.ddd * 10^exp10.
void ExactDigits(float value, char digits[8], int* exp10) {
  // A float's exact decimal expansion has at most 112 significant digits;
  // printing 120 of them leaves the eighth digit untouched by printf's rounding.
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, "%.120e", std::fabs(static_cast<double>(value)));
  int n = 0;
  const char* p = buffer;
  for (; *p != 'e' && n < 8; ++p) {
    if (*p >= '0' && *p <= '9') digits[n++] = *p;
  }
  while (*p != 'e') ++p;
  *exp10 = std::atoi(p + 1);
}

}  // namespace

std::string NumberText(float value) {
  std::string out = std::signbit(value) && value != 0.0f ? "-" : " ";
  if (std::isnan(value)) return out + "NaN";
  if (std::isinf(value)) return out + "Inf";
  if (value == 0.0f) return out + "0";
  // Whole numbers of up to 7 digits (flags, counters, group numbers: most of
  // what the programs print) are just their digits; the exact expansion below
  // gives the same text about a hundred times slower.
  const float magnitude = std::fabs(value);
  if (magnitude < 1e7f && magnitude == std::floor(magnitude)) {
    return out + std::to_string(static_cast<long>(magnitude));
  }

  char d[8];
  int exp10 = 0;
  ExactDigits(value, d, &exp10);
  // Round on the dropped eighth digit; a carry out of the first digit adds one.
  std::string digits(d, 7);
  int e = exp10 + 1;  // value = 0.d1d2... * 10^e
  if (d[7] >= '5') {
    int i = 6;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i < 0) {
      digits.insert(digits.begin(), '1');
      digits.pop_back();
      ++e;
    } else {
      ++digits[i];
    }
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  int n = static_cast<int>(digits.size());

  if (e <= 7 && std::abs(e - n) <= 7) {
    if (e >= n) {
      out += digits;
      out.append(static_cast<std::size_t>(e - n), '0');
    } else if (e >= 1) {
      out += digits.substr(0, static_cast<std::size_t>(e));
      out += '.';
      out += digits.substr(static_cast<std::size_t>(e));
    } else {
      out += '.';
      out.append(static_cast<std::size_t>(-e), '0');
      out += digits;
    }
    return out;
  }
  out += digits[0];
  if (n > 1) {
    out += '.';
    out += digits.substr(1);
  }
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "E%c%02d", e - 1 < 0 ? '-' : '+', std::abs(e - 1));
  return out + exponent;
}

std::string IntegerText(long value) {
  char text[32];
  std::snprintf(
      text, sizeof text, "%c%lu", value < 0 ? '-' : ' ',
      value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value));
  return text;
}

}  // namespace cord
