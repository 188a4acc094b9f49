// SPDX-License-Identifier: MIT
// The checks of an ISO 9660 volume's descriptors that libarchive does not
// make, made before it reads them, so that no record can make it ask for
// memory beyond what the image could hold.
//
// A volume descriptor lies in each 2048-byte sector from sector 16 (32768
// bytes in) to the terminator (type 255): byte 0 its type (1 primary, 2
// supplementary), bytes 1-5 "CD001", bytes 80-87 the volume's size in
// sectors (little-endian 32 bits, then big-endian), bytes 156-189 the root
// folder's directory record, whose bytes 10-17 are its size in bytes (both
// orders again). libarchive reads a folder whole into one buffer and checks
// a folder's place against the volume's size, but not the root's size:
// - a root folder larger than the image (or than kIsoMaxRecordBytes, the
//   directory bytes libarchive is given) refuses the disc;
// - a volume larger than its image file and kIsoMaxReadBytes more is
//   presented with that size, so every other folder is checked against
//   about what is really there; an image a little short of its volume, as a
//   copy of a CD often is, keeps every name. A folder may still claim up to
//   that size, which libarchive then asks for (not touched: the reads stop
//   at kIsoMaxReadBytes). A device's size is not known here: its volume is
//   taken as it says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cord {

// Bytes of the image presented otherwise than the image holds them.
struct IsoPatch {
  uint64_t offset = 0;
  std::string bytes;
};

struct IsoGuard {
  bool refused = false;
  std::string reason;  // why refused
  std::vector<IsoPatch> patches;
};

// The offset of sector 16, where the descriptors begin.
constexpr uint64_t kIsoDescriptorsOffset = 16 * 2048;
// How many bytes of descriptors are checked (32 sectors).
constexpr std::size_t kIsoDescriptorBytes = 32 * 2048;

// Checks `descriptors`, the bytes of the image from kIsoDescriptorsOffset on
// (as many as it holds, up to kIsoDescriptorBytes); `image_size` is the
// image's size in bytes, 0 when the host does not tell (a device).
IsoGuard GuardVolume(std::string_view descriptors, uint64_t image_size);

// Puts what `patches` say into `block`, the `size` bytes at `offset`.
void ApplyPatches(const std::vector<IsoPatch>& patches, uint64_t offset, char* block,
                  std::size_t size);

}  // namespace cord
