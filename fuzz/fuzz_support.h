// Shared pieces of the fuzz targets: a property check that stops the fuzzer
// with the failed condition, closeness of reals, and scratch directories.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>
#include <optional>
#include <utility>

#include "platform/dos_drives.h"
#include "platform/posix_fs.h"

// Stops the run with the condition that did not hold, so libFuzzer saves the input.
#define FUZZ_CHECK(condition)                                                           \
  do {                                                                                  \
    if (!(condition)) {                                                                 \
      std::fprintf(stderr, "property failed: %s at %s:%d\n", #condition, __FILE__, __LINE__); \
      std::abort();                                                                     \
    }                                                                                   \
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

// A directory for one fuzzing process, on the memory file system when there
// is one (files are written for every input), removed when the process ends.
class ScratchTree {
 public:
  ScratchTree() {
    const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/cordfuzz.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~ScratchTree() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  std::string operator/(std::string_view relative) const { return path_ + "/" + std::string(relative); }

 private:
  std::string path_;
};

// The drive map of a start directory the target has laid out; stops the run
// when it cannot be read.
inline DosDrives OpenDrives(const std::string& start_directory) {
  std::string error;
  std::optional<DosDrives> drives = DosDrives::Open(RealFs(), start_directory, &error);
  FUZZ_CHECK(drives.has_value());
  return std::move(*drives);
}

// Writes `bytes` to `path`, creating the directories above it.
inline void PutFile(const std::string& path, std::string_view bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  FUZZ_CHECK(out.good());
}

// The whole file at `path`.
inline std::string GetFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  FUZZ_CHECK(in.good());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace cord::fuzz
