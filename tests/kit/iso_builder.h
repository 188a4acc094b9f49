// SPDX-License-Identifier: MIT
// Small ISO 9660 images made byte by byte, for the reader's tests and fuzz
// seeds: well-formed ones, and ones whose records lie (loops, extents past
// the end, wrong lengths, odd names) where a test says so.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cord::test {

// One directory record and what it leads to.
struct IsoNode {
  std::string name;  // as stored: "FILE.TXT;1", "SUB"
  bool directory = false;
  std::vector<IsoNode> children;  // a directory's, each directory one sector
  std::string data;               // a file's bytes
  // What the record says instead of the truth, for damaged images.
  std::optional<uint32_t> extent;
  std::optional<uint32_t> length;
};

// The sector the root directory is written at.
constexpr uint32_t kIsoRootSector = 20;
constexpr uint32_t kIsoSector = 2048;

// The image of a volume whose root directory holds `root`'s children:
// system area, primary volume descriptor, terminator, path tables, the
// directories (one sector each, depth first), then the files' data; 32
// sectors at least.
std::string BuildIsoImage(const IsoNode& root);

}  // namespace cord::test
