// SPDX-License-Identifier: MIT
// The directory records of an ISO 9660 image screened as they are read, for
// names DOS cannot reach: a file identifier holding "/" or a NUL.
//
// libarchive joins a record's name to its folder's with "/" and copies it
// up to a NUL, so "GAMES/ULTSHARE.ID;1" in the root folder would read as
// the file ULTSHARE.ID in a folder GAMES, and "A\0B" as "A". Such a name
// matches nothing: before the reader sees the bytes, each "/" or NUL of an
// identifier becomes 0x01, a control byte, which leaves the name out of the
// tree (iso_image.cpp). The screen knows which sectors are directories from
// the root folder's record in the volume descriptor and from the records of
// every folder it screened: a folder's records are read before its own.
//
// A directory record (ECMA-119 9.1) never spans a sector: byte 0 its length
// (0: the rest of the sector is padding), bytes 2-5 its extent's sector
// (little-endian), 10-13 the extent's size in bytes, 25 the flags (bit 1 a
// folder), 32 the identifier's length, 33 on the identifier; the one-byte
// identifiers 0x00 and 0x01 are the folder itself and its parent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

namespace cord {

class IsoNameScreen {
 public:
  static constexpr uint64_t kSector = 2048;

  // The root folder: its extent's sector and size, from the volume descriptor.
  void Folder(uint64_t sector, uint64_t bytes);
  // Screens `block`, the `size` bytes of the image at `offset`: the whole
  // sectors in it that are a known folder's.
  void Screen(uint64_t offset, char* block, std::size_t size);

  // How many names were made unreachable.
  std::size_t screened() const { return screened_; }

 private:
  void ScreenSector(char* sector);

  std::map<uint64_t, uint64_t> folders_;  // first sector -> sectors, of every folder known
  std::size_t screened_ = 0;
};

}  // namespace cord
