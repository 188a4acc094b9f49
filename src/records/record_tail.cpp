// SPDX-License-Identifier: MIT
#include "records/record_tail.h"

#include <algorithm>
#include <string>

namespace cord {

namespace {

// The piece read and written at a time: the old file is read as records of
// this length.
constexpr std::size_t kPiece = 96 * 1024;

}  // namespace

void CopyTail(DosDrives& drives, std::string_view dos_name, uint64_t from, ReplacementFile& file) {
  RecordFile old(drives, dos_name, kPiece, /*create=*/false);
  const uint64_t length = old.Length();
  for (uint64_t at = from; at < length;) {
    const std::string piece = old.ReadRecord(at / kPiece + 1);
    const auto skip = static_cast<std::size_t>(at % kPiece);
    const auto n = static_cast<std::size_t>(std::min<uint64_t>(piece.size() - skip, length - at));
    file.Write(std::string_view(piece).substr(skip, n));
    at += n;
  }
}

}  // namespace cord
