// SPDX-License-Identifier: MIT
// One block of memory that the short-lived reads of a run take in turn: a
// listing's entries, an old file read to compare, a record file read in pieces.
//
// A run's cost on a board is mostly the memory pages it touches for the first
// time, each asked of the kernel; reads that never overlap in time so share
// the same pages. A reader holds the block while it reads and lets go before
// it returns; a reader that finds it held (the editor's live check reads on a
// thread of its own) gets a block of its own, so sharing never changes what
// is read.
#pragma once

#include <cstddef>
#include <memory>

namespace cord {

class ScratchLease {
 public:
  // The block's size: a listing's read, or a 64 KB screen, in one call.
  static constexpr std::size_t kSize = 64 * 1024;

  // Takes the shared block, or makes one of its own when another lease holds it.
  ScratchLease();
  ~ScratchLease();
  ScratchLease(const ScratchLease&) = delete;
  ScratchLease& operator=(const ScratchLease&) = delete;

  // kSize bytes, aligned for any record.
  char* data() const { return data_; }
  // True when the block is the shared one.
  bool shared() const { return own_ == nullptr; }

 private:
  std::unique_ptr<char[]> own_;
  char* data_ = nullptr;
};

}  // namespace cord
