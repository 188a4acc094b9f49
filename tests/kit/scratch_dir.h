// SPDX-License-Identifier: MIT
// Scratch directories for tests, benchmarks and fuzz targets: a fresh
// directory that is removed with all it holds when the object goes.
#pragma once

#include <string>
#include <string_view>

namespace cord::test {

class ScratchDir {
 public:
  // Where the directory is made.
  enum class Place {
    kTemporary,  // under $TMPDIR, else /tmp
    kMemory,     // under /dev/shm when there is one (no disk time), else as kTemporary
  };

  // Throws std::runtime_error when no directory can be made.
  explicit ScratchDir(Place place = Place::kTemporary);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + relative
  std::string operator/(std::string_view relative) const {
    return path_ + "/" + std::string(relative);
  }

 private:
  std::string path_;
};

}  // namespace cord::test
