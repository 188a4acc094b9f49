// SPDX-License-Identifier: MIT
// Fuzzes the reading of a number from one item's text (the drive table's
// reader): it fails only with Overflow, ignores what follows the number, and
// reads back what the programs print.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/coding.h"
#include "base/failure.h"
#include "base/number_reader.h"
#include "base/number_text.h"
#include "fuzz_support.h"

using namespace cord;

namespace {

// The scanned form "[sign]digits[.digits][E[sign]digits]" with at least one digit.
bool WellFormed(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  bool digit = false, point = false;
  for (; i < s.size() && s[i] != 'E'; ++i) {
    if (s[i] >= '0' && s[i] <= '9') {
      digit = true;
    } else if (s[i] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  if (!digit) return false;
  if (i == s.size()) return true;
  ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  if (i == s.size()) return false;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  return true;
}

// The item read as a number; `overflow` tells that it failed with Overflow.
float Read(std::string_view item, bool* overflow) {
  *overflow = false;
  try {
    return ReadNumberItem(item);
  } catch (const Failure& failure) {
    FUZZ_CHECK(failure.number() == kOverflow);
    *overflow = true;
    return 0.0f;
  }
}

}  // namespace

// One input, checked; libFuzzer saves it when a check stops the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string_view item(reinterpret_cast<const char*>(data), size);

  std::size_t end = 0;
  std::string scanned = ScanNumber(item, &end);
  FUZZ_CHECK(end <= item.size());
  FUZZ_CHECK(scanned.empty() || WellFormed(scanned));

  bool overflow = false;
  float value = Read(item, &overflow);
  if (overflow) {
    FUZZ_CHECK(fuzz::CouldBeBeyondAReal(scanned));
  } else {
    FUZZ_CHECK(std::isfinite(value));
    if (scanned.empty()) FUZZ_CHECK(value == 0.0f);
    // A comma cannot continue a number: what follows one never counts.
    bool overflow_after = false;
    float with_rest = Read(std::string(item) + ",9E99", &overflow_after);
    FUZZ_CHECK(!overflow_after && fuzz::SameBits(with_rest, value));
  }

  // Every real the programs print reads back as itself, to seven digits.
  if (size >= 4) {
    float printed = DecodeFloat(reinterpret_cast<const char*>(data));
    if (std::isfinite(printed)) {
      bool printed_overflow = false;
      float back = Read(NumberText(printed) + " ", &printed_overflow);
      FUZZ_CHECK(!printed_overflow && fuzz::CloseToPrinted(back, printed));
    }
  }
  return 0;
}
