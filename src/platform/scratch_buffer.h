// SPDX-License-Identifier: MIT
// One block of memory that the short-lived reads of a run take in turn: a
// listing's entries, an old file read to compare, a record file read in pieces.
//
// A run's cost on a board is mostly the memory pages it touches for the first
// time, each asked of the kernel; reads that never overlap in time so share
// the same pages. A reader holds the block while it reads and lets go before
// it returns; a reader that finds it held (a read inside another) gets none
// and uses a buffer of its own, so the sharing never changes what is read.
#pragma once

#include <cstddef>

namespace cord {

class ScratchLease {
 public:
  // The block's size: a listing's read, or a 64 KB screen, in one call.
  static constexpr std::size_t kSize = 64 * 1024;

  // Takes the block when nobody holds it.
  ScratchLease();
  ~ScratchLease();
  ScratchLease(const ScratchLease&) = delete;
  ScratchLease& operator=(const ScratchLease&) = delete;

  // The block (kSize bytes, aligned for any record), or null when another
  // lease holds it.
  char* data() const { return data_; }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  char* data_ = nullptr;
};

}  // namespace cord
