// SPDX-License-Identifier: MIT
#include "kit/scratch_dir.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace cord::test {

ScratchDir::ScratchDir(Place place) {
  std::error_code ignored;
  std::string base;
  // With an error code the check answers false instead of throwing, and the choice falls through
  // to TMPDIR.
  if (place == Place::kMemory && std::filesystem::is_directory("/dev/shm", ignored))
    base = "/dev/shm";
  if (base.empty()) {
    const char* tmpdir = std::getenv("TMPDIR");
    base = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
  }
  // mkdtemp overwrites the six X in place, so `pattern` holds the real name afterwards.
  std::string pattern = base + "/cordtest.XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a scratch directory in " + base);
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // The error code keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace cord::test
