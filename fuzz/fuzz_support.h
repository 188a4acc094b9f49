// SPDX-License-Identifier: MIT
// Shared pieces of the fuzz targets: a property check that stops the fuzzer
// with the failed condition, closeness of reals, and drives in memory (no
// file is written to the disk for an input).
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "dos/dos_drives.h"
#include "kit/memory_fs.h"

// Stops the run with the condition that did not hold, so libFuzzer saves the input.
#define FUZZ_CHECK(condition)                                                                 \
  do {                                                                                        \
    if (!(condition)) {                                                                       \
      std::fprintf(stderr, "property failed: %s at %s:%d\n", #condition, __FILE__, __LINE__); \
      std::abort();                                                                           \
    }                                                                                         \
  } while (0)

namespace cord::fuzz {

// True when `read` is what reading the 7-digit printed form of `value` may
// give: within half a unit of the seventh digit plus the rounding to a real.
inline bool CloseToPrinted(float read, float value) {
  double tolerance = 6e-7 * std::fabs(static_cast<double>(value)) +
                     static_cast<double>(std::numeric_limits<float>::denorm_min());
  return std::fabs(static_cast<double>(read) - static_cast<double>(value)) <= tolerance;
}

// Same bits (tells -0 from 0).
inline bool SameBits(float a, float b) {
  return std::signbit(a) == std::signbit(b) && (a == b || (std::isnan(a) && std::isnan(b)));
}

// Whether `text` holds an exponent letter or 39 digits: without either, a
// number stays below 10^38 and cannot be beyond a real.
inline bool CouldBeBeyondAReal(std::string_view text) {
  int digits = 0;
  for (char c : text) {
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') return true;
    if (c >= '0' && c <= '9') ++digits;
  }
  return digits >= 39;
}

// The drive map of a start directory the target has laid out in memory;
// stops the run when it cannot be read.
inline DosDrives OpenDrives(MemoryFs& fs, const std::string& start_directory) {
  std::string error;
  std::optional<DosDrives> drives = DosDrives::Open(fs, start_directory, &error);
  FUZZ_CHECK(drives.has_value());
  return std::move(*drives);
}

// The whole file at `path` in `fs`.
inline std::string GetFile(const MemoryFs& fs, const std::string& path) {
  std::optional<std::string> bytes = fs.Contents(path);
  FUZZ_CHECK(bytes.has_value());
  return *bytes;
}

}  // namespace cord::fuzz
