// SPDX-License-Identifier: MIT
#include "dos/raw_sectors.h"

#include <algorithm>
#include <cstring>

namespace cord {

RawSectors::RawSectors(HostFs& fs, int fd, uint64_t file_bytes, const SectorLayout& layout)
    : fs_(fs), fd_(fd), layout_(layout) {
  uint64_t end = layout.end != 0 ? std::min(layout.end, file_bytes) : file_bytes;
  if (end > layout.start) sectors_ = (end - layout.start) / layout.sector_bytes;
}

ssize_t RawSectors::ReadAt(void* buffer, std::size_t size, uint64_t offset) {
  const uint64_t total = Size();
  if (offset >= total || size == 0) return 0;
  size = static_cast<std::size_t>(std::min<uint64_t>(size, total - offset));
  const uint64_t first = offset / kUserBytes;
  const uint64_t last = (offset + size - 1) / kUserBytes;
  const std::size_t count = static_cast<std::size_t>(last - first + 1);
  raw_.resize(count * layout_.sector_bytes);
  const ssize_t got =
      fs_.ReadAt(fd_, raw_.data(), raw_.size(), layout_.start + first * layout_.sector_bytes);
  if (got < 0) return got;
  // The user data of each whole sector read; a short read ends the answer.
  char* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  uint64_t at = offset;
  while (done < size) {
    const uint64_t sector = at / kUserBytes - first;
    const uint64_t within = at % kUserBytes;
    const uint64_t stored = sector * layout_.sector_bytes + layout_.data_offset + within;
    const std::size_t piece =
        static_cast<std::size_t>(std::min<uint64_t>(size - done, kUserBytes - within));
    if (stored + piece > static_cast<uint64_t>(got)) break;
    std::memcpy(out + done, raw_.data() + stored, piece);
    done += piece;
    at += piece;
  }
  return static_cast<ssize_t>(done);
}

}  // namespace cord
