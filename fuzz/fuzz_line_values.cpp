// SPDX-License-Identifier: MIT
// Fuzzes what a typed line stands for: the text of a text entry and the real
// of a number entry. A text comes from the line itself, quoting gives any
// text back, a real fails only with Overflow, and every printed real is accepted.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/coding.h"
#include "base/failure.h"
#include "base/number_text.h"
#include "editor/line_entry.h"
#include "fuzz_support.h"

using namespace cord;

namespace {

// What may stand around a typed value.
bool Spacing(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// RealOfLine with Overflow (the only failure allowed) told apart.
std::optional<float> Real(std::string_view line, bool* overflow) {
  *overflow = false;
  try {
    return RealOfLine(line);
  } catch (const Failure& failure) {
    FUZZ_CHECK(failure.number() == kOverflow);
    *overflow = true;
    return std::nullopt;
  }
}

}  // namespace

// One input, checked; libFuzzer saves it when a check stops the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string_view line(reinterpret_cast<const char*>(data), size);

  // A text entry's text is a piece of the line.
  std::optional<std::string> text = TextOfLine(line);
  if (text) FUZZ_CHECK(line.find(*text) != std::string_view::npos);

  // Between double quotes, any text without one comes back as it is.
  std::string unquoted;
  for (char c : line) {
    if (c != '"') unquoted += c;
  }
  FUZZ_CHECK(TextOfLine("\"" + unquoted + "\"") == unquoted);

  // Without quotes and commas, a text comes back less its spacing in front
  // and its blanks behind.
  std::string plain;
  for (char c : unquoted) {
    if (c != ',') plain += c;
  }
  std::size_t first = 0;
  while (first < plain.size() && Spacing(plain[first])) ++first;
  std::string expected = plain.substr(first);
  while (!expected.empty() && expected.back() == ' ') expected.pop_back();
  FUZZ_CHECK(TextOfLine(plain) == expected);

  bool overflow = false;
  std::optional<float> real = Real(line, &overflow);
  if (real) FUZZ_CHECK(std::isfinite(*real));
  if (overflow) FUZZ_CHECK(fuzz::CouldBeBeyondAReal(line));

  // Every real as printed is accepted, with spacing around it, and reads back
  // to seven digits; a comma after it is refused.
  if (size >= 4) {
    float value = DecodeFloat(reinterpret_cast<const char*>(data));
    if (std::isfinite(value)) {
      std::string printed = NumberText(value);
      std::optional<float> back = Real("\t" + printed + " \n", &overflow);
      FUZZ_CHECK(!overflow && back && fuzz::CloseToPrinted(*back, value));
      FUZZ_CHECK(!Real(printed + ",", &overflow) && !overflow);
    }
  }
  return 0;
}
