// SPDX-License-Identifier: MIT
// A CD's directory tree as DOS sees it through its CD-ROM extension, read
// from an ISO 9660 image or a disc device by libarchive.
//
// DOS sees the primary volume's names only: the Joliet and Rock Ridge names
// a host shows for the same disc are ignored. A name keeps its upper-case 8.3
// form, the version (`;1`) and a trailing dot dropped; a longer one (an
// `-iso-level 2` disc) is shown as IsoShownName gives it. Only directory records
// are read, never a file's data: the image is read through the host file
// system interface at chosen offsets (pread), and libarchive's skips over
// file data only move the offset. What is kept is bounded whatever the disc
// holds: at most kIsoMaxEntries names, kIsoMaxDepth folders deep,
// kIsoMaxReadBytes read, kIsoMaxRecordBytes handed to libarchive; a disc past these limits, or one
// libarchive finds damaged (loops, extents past its end), cannot be read and counts as absent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_fs.h"

namespace cord {

// A disc's folders: each listing's names (DT_REG or DT_DIR) by the folder's
// DOS path below the root, "" for the root, "SHAREWAR" and "SHAREWAR\SUB"
// below it (upper case, "\" between parts).
struct IsoTree {
  std::map<std::string, std::vector<DirEntry>, std::less<>> listings;
  // The primary volume's label (bytes 40 to 71 of its descriptor), trailing
  // blanks dropped; empty when it has none.
  std::string volume_label;
};

// What reading a disc came to.
struct IsoImage {
  enum Status {
    kRead,        // `tree` is the disc's
    kNotAnImage,  // the file or device holds no ISO 9660 volume
    kNoDisc,      // the device has no medium (ENOMEDIUM)
    kUnreadable,  // a read failed, the volume is damaged, or it passes the limits
  };
  Status status = kUnreadable;
  // For the detail line when not read: "not a CD image", "no disc",
  // "cannot be read: Input/output error" and the like.
  std::string reason;
  IsoTree tree;
  uint64_t bytes_read = 0;  // what was read of the image
};

constexpr std::size_t kIsoMaxEntries = 200000;
constexpr std::size_t kIsoMaxDepth = 32;
constexpr uint64_t kIsoMaxReadBytes = 64ull << 20;
// The directory bytes handed to libarchive in all: it keeps a record of
// some 370 bytes for each directory record it parses (34 bytes at the
// least) until the end, so 8 MB bounds its memory near 100 MB, where it
// could not fail and end the process itself. A disc of 200,000 8.3 names
// (the most names kept) has some 10 MB of plain records; real DOS discs a
// few hundred KB to 2 MB.
constexpr uint64_t kIsoMaxRecordBytes = 8ull << 20;

// The name DOS (DOSBox 0.74) shows for a primary volume name longer than 8.3
// (upper case, version and trailing dot dropped), found by listing such
// discs: at most 8 bytes before the dot and 3 after it where more than 9
// stand before it (`LONGFILENAME.TXT` LONGFILE.TXT); at most 12 bytes of a
// name without a dot or with at most 8 before it (`LONGFOLDERNAME`
// LONGFOLDERNA, `A.BCDE` as it is); with 9 or 10 bytes before the dot and an
// extension of 3 (or, with 9, of 4), the extension as DOSBox garbles it
// (`ABCDEFGHI.TXT` ABCDEFGH.XTT, `ABCDEFGHIJ.PQR` ABCDEFGH.RQR).
// A name of the 8.3 shape is shown as it is.
std::string IsoShownName(std::string_view name);

// The entry of a disc's folder `listing` that a typed name reaches: the
// name as DOS cuts it (CutDosName) among the names shown, the first. A shown
// name that is no 8.3 name (`LONGFOLDERNA`, `A.BCDE`) is reached by none: a
// folder so named is neither entered nor opened, as in DOS.
const DirEntry* FindOnDisc(const std::vector<DirEntry>& listing, std::string_view typed);

// Reads the disc on `fd` (an image file or a block device open for reading)
// through `fs`. `fd` stays open; only ReadAt and FileStat are called on it.
// `known`, when given, is what fstat tells of `fd` already.
IsoImage ReadIsoImage(HostFs& fs, int fd, const FileInfo* known = nullptr);

// A disc's volume as 2048-byte sectors, one after another from byte 0, for
// an image whose sectors are stored otherwise (raw_sectors.h).
class DiscVolume {
 public:
  virtual ~DiscVolume() = default;
  // Up to `size` bytes at `offset` of the volume: the count read (short or
  // 0 at its end), or -errno.
  virtual ssize_t ReadAt(void* buffer, std::size_t size, uint64_t offset) = 0;
  // The volume's bytes; 0 when not known.
  virtual uint64_t Size() const = 0;
};

// Reads the disc `volume` holds, as ReadIsoImage above.
IsoImage ReadIsoVolume(DiscVolume& volume);

}  // namespace cord
