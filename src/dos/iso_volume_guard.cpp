// SPDX-License-Identifier: MIT
#include "dos/iso_volume_guard.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "dos/iso_image.h"

namespace cord {
namespace {

// Works on raw descriptor bytes in two passes that share only the patch list. GuardVolume walks
// the sectors and either refuses the disc or records replacement bytes at absolute image offsets.
// ApplyPatches then lays those bytes over each block read, so the image itself is never written.
constexpr std::size_t kSector = 2048;
constexpr std::size_t kVolumeSize = 80;
constexpr std::size_t kRootSize = 156 + 10;

uint32_t Little32(std::string_view bytes, std::size_t at) {
  uint32_t value = 0;
  // Highest byte first; the unsigned cast keeps bytes from 0x80 up from sign-extending into the
  // others.
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// The 8 bytes of `value` in both orders.
std::string Both32(uint32_t value) {
  std::string bytes(8, '\0');
  for (int i = 0; i < 4; ++i) {
    bytes[i] = static_cast<char>(value >> (8 * i));
    bytes[7 - i] = static_cast<char>(value >> (8 * i));
  }
  return bytes;
}

}  // namespace

IsoGuard GuardVolume(std::string_view descriptors, uint64_t image_size) {
  IsoGuard guard;
  // A copy of a CD is often a few sectors short of its volume; a file there
  // is still on the disc as DOS lists it.
  const uint64_t volume_limit = image_size / kSector + kIsoMaxReadBytes / kSector;
  uint64_t root_limit = kIsoMaxRecordBytes;
  if (image_size != 0) root_limit = std::min<uint64_t>(root_limit, image_size);
  for (std::size_t at = 0; at + kSector <= descriptors.size(); at += kSector) {
    std::string_view sector = descriptors.substr(at, kSector);
    if (sector.substr(1, 5) != "CD001") break;
    const unsigned char type = static_cast<unsigned char>(sector[0]);
    if (type == 255) break;
    if (type != 1 && type != 2) continue;
    if (const uint32_t root = Little32(sector, kRootSize); root > root_limit) {
      guard.refused = true;
      guard.reason = image_size != 0 && root > image_size
                         ? "cannot be read: its root folder is larger than the disc"
                         : "cannot be read: its root folder holds more than " +
                               std::to_string(kIsoMaxRecordBytes >> 20) +
                               " MB of records, more than a disc's folders are read";
      return guard;
    }
    if (image_size != 0 && Little32(sector, kVolumeSize) > volume_limit) {
      guard.patches.push_back(IsoPatch{kIsoDescriptorsOffset + at + kVolumeSize,
                                       Both32(static_cast<uint32_t>(volume_limit))});
    }
  }
  return guard;
}

void ApplyPatches(const std::vector<IsoPatch>& patches, uint64_t offset, char* block,
                  std::size_t size) {
  for (const IsoPatch& patch : patches) {
    // Only the overlap is copied, as a block may cut a patch: for 8 bytes at 32848 and a block
    // from 32850, the last 6 go to its start.
    const uint64_t start = std::max(patch.offset, offset);
    const uint64_t end = std::min(patch.offset + patch.bytes.size(), offset + size);
    if (start >= end) continue;
    std::memcpy(block + (start - offset), patch.bytes.data() + (start - patch.offset), end - start);
  }
}

}  // namespace cord
