// SPDX-License-Identifier: MIT
// A data track of a BIN image as the ISO 9660 reader wants it: the 2048
// bytes of user data of each of the track's sectors, one after another.
//
// A sector of the track is `layout.sector_bytes` long, the first at
// `layout.start` of the file; its user data begins `layout.data_offset` into
// it (cue_sheet.h). Only the sectors asked for are read, in one read of the
// host a request; sync, header and EDC/ECC bytes are skipped, never checked.
#pragma once

#include <cstdint>
#include <vector>

#include "dos/cue_sheet.h"
#include "dos/iso_image.h"
#include "platform/host_fs.h"

namespace cord {

class RawSectors : public DiscVolume {
 public:
  // `fd` is the BIN file open for reading, `file_bytes` its size; both stay
  // the caller's.
  RawSectors(HostFs& fs, int fd, uint64_t file_bytes, const SectorLayout& layout);
  ssize_t ReadAt(void* buffer, std::size_t size, uint64_t offset) override;
  uint64_t Size() const override { return sectors_ * kUserBytes; }

  static constexpr uint32_t kUserBytes = 2048;

 private:
  HostFs& fs_;
  int fd_;
  SectorLayout layout_;
  uint64_t sectors_ = 0;   // whole sectors of the track in the file
  std::vector<char> raw_;  // the sectors of one request as stored
};

}  // namespace cord
