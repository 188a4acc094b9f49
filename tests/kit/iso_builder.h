// SPDX-License-Identifier: MIT
// ISO 9660 images for the reader's tests and fuzz seeds: small ones made
// byte by byte, well-formed or with records that lie (loops, extents past
// the end, wrong lengths, odd names) where a test says so; and real ones
// made by genisoimage from a folder.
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

// A node of `name` (as stored, "FILE.TXT;1"): a folder, or a file of one byte.
IsoNode IsoEntry(const std::string& name, bool directory);

// The sector the root directory is written at.
constexpr uint32_t kIsoRootSector = 20;
constexpr uint32_t kIsoSector = 2048;

// The image of a volume whose root directory holds `root`'s children:
// system area, primary volume descriptor, terminator, path tables, the
// directories (one sector each, depth first), then the files' data; 32
// sectors at least.
std::string BuildIsoImage(const IsoNode& root);

// Writes below `folder` the files of a disc as a sysop's CD holds them: long
// names and names with blanks and dots, folders deeper than ISO 9660's eight
// levels, a folder of `many` files, and BIG/HUGE.BIN, a sparse file of
// `large_bytes` bytes.
void WriteSampleDisc(const std::string& folder, int many, uint64_t large_bytes);

// Makes `image` from `folder` with `genisoimage` (the program's path) and
// its `options`: by default Joliet and Rock Ridge names as most images have
// them, {"-iso-level", "2"} for primary names longer than 8.3; throws
// std::runtime_error when it fails.
void MakeImage(const std::string& genisoimage, const std::string& folder, const std::string& image,
               const std::vector<std::string>& options = {"-J", "-R"});

}  // namespace cord::test
