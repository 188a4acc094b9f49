// SPDX-License-Identifier: MIT
#include "platform/scratch_buffer.h"

#include <atomic>

namespace cord {
namespace {

// In the program's zero-filled data: a page costs only when first touched,
// and nothing frees it at exit. The editor's live check reads from a thread
// of its own, so the block is taken with an atomic exchange.
alignas(64) char block[ScratchLease::kSize];
std::atomic<bool> held{false};

}  // namespace

ScratchLease::ScratchLease() {
  if (held.exchange(true, std::memory_order_acquire)) {
    own_.reset(new char[kSize]);
    data_ = own_.get();
    return;
  }
  data_ = block;
}

ScratchLease::~ScratchLease() {
  if (shared()) held.store(false, std::memory_order_release);
}

}  // namespace cord
