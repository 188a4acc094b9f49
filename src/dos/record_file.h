// SPDX-License-Identifier: MIT
// Random-access files of the DOS drive layer: fixed-length records numbered
// from 1, read and written through one open of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dos/dos_drives.h"
#include "dos/probed_file.h"

namespace cord {

// A random-access file of fixed-length records numbered from 1.
class RecordFile {
 public:
  // Opens for reading and writing. With `create`, an absent file is created
  // empty (as the DOS open does); without it, an absent file reads as length 0
  // and nothing is created.
  RecordFile(DosDrives& drives, std::string_view dos_name, std::size_t record_length, bool create);
  // Reads the file a probe kept open (for reading only).
  RecordFile(ProbedFile&& file, std::size_t record_length);
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // The file's length in bytes, asked of the open file (once).
  uint64_t Length();
  // Record k (from 1); the part beyond the end of the file reads as NUL bytes.
  std::string ReadRecord(uint64_t k);
  // All bytes of the file; of a file longer than `most` bytes only the first
  // most + 1, so that the caller tells it is too long without the memory.
  std::string ReadAll(uint64_t most = std::numeric_limits<uint64_t>::max());
  // The same bytes in pieces, from the start, each handed to `take` with its
  // offset while it lies in the block the run's short reads share (never
  // kept: `take` copies what it needs). Returns how many bytes were read.
  using TakePiece = std::function<void(uint64_t offset, std::string_view piece)>;
  uint64_t ReadPieces(uint64_t most, const TakePiece& take);
  // All the file holds, when the probe's read took it whole (nothing when it
  // did not): valid while the file is open, without a copy.
  std::optional<std::string_view> WholeHead() const {
    if (!whole_) return std::nullopt;
    return head_;
  }
  const ResolvedName& name() const { return name_; }

  // The length the run last heard of without a call where the lookup told
  // it, else Length(): for a size check before the bytes are read.
  uint64_t KnownLength() { return known_length_ ? *known_length_ : Length(); }

 private:
  // Throws the failure of a read that met host error `error`, with its detail.
  [[noreturn]] void FailReading(int error) const;
  // Opens the file as Resolve and open would, without creating it; false
  // when that is not had in one try (the name to be resolved, the file
  // missing or not to be opened for writing), which the caller then does.
  bool OpenAtOnce(DosDrives& drives, std::string_view dos_name);

  HostFs& fs_;
  int fd_ = -1;
  std::size_t record_length_;
  std::optional<uint64_t> length_;  // once asked of the open file
  // The length the run last heard of (the lookup's own lstat or fstat):
  // ReadAll reads to it and stops at a short read there.
  std::optional<uint64_t> known_length_;
  ResolvedName name_;
  // The first bytes, when the probe read them (in its buffer, now ours), and
  // whether they are all the file holds: reads within them cost no call.
  std::unique_ptr<char[]> head_buffer_;
  std::string_view head_;
  bool whole_ = false;
};

}  // namespace cord
