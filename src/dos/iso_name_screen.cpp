// SPDX-License-Identifier: MIT
#include "dos/iso_name_screen.h"

namespace cord {
namespace {

uint32_t Little32(const unsigned char* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

}  // namespace

void IsoNameScreen::Folder(uint64_t sector, uint64_t bytes) {
  if (bytes == 0) return;
  folders_.try_emplace(sector, (bytes + kSector - 1) / kSector);
}

void IsoNameScreen::Screen(uint64_t offset, char* block, std::size_t size) {
  // The whole sectors in the block.
  uint64_t first = (offset + kSector - 1) / kSector;
  for (uint64_t sector = first; (sector + 1) * kSector <= offset + size; ++sector) {
    auto folder = folders_.upper_bound(sector);
    if (folder == folders_.begin()) continue;
    --folder;
    if (sector >= folder->first + folder->second) continue;
    ScreenSector(block + (sector * kSector - offset));
  }
}

void IsoNameScreen::ScreenSector(char* sector) {
  auto* bytes = reinterpret_cast<unsigned char*>(sector);
  for (std::size_t at = 0; at + 34 <= kSector;) {
    const std::size_t length = bytes[at];
    if (length == 0) break;  // padding to the sector's end
    if (length < 34 || at + length > kSector) break;
    unsigned char* record = bytes + at;
    const std::size_t name_length = record[32];
    at += length;
    if (33 + name_length > length) continue;
    unsigned char* name = record + 33;
    if (name_length == 1 && name[0] <= 1) continue;  // the folder itself, its parent
    if ((record[25] & 0x02) != 0) Folder(Little32(record + 2), Little32(record + 10));
    bool screened = false;
    for (std::size_t i = 0; i < name_length; ++i) {
      if (name[i] == '/' || name[i] == '\0') {
        name[i] = 0x01;
        screened = true;
      }
    }
    screened_ += screened ? 1 : 0;
  }
}

}  // namespace cord
