// SPDX-License-Identifier: MIT
#include "platform/stream_view.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/cp437.h"

namespace cord {
namespace {

// Output collected before a write is forced, so long runs go out in large blocks.
constexpr size_t kFlushAt = 8192;

}  // namespace

StreamView::StreamView(int fd, std::string clear_sequence, std::string charset)
    : fd_(fd), clear_(std::move(clear_sequence)), glyphs_(std::move(charset)) {}

StreamView::~StreamView() { Flush(); }

void StreamView::Shown(uint8_t ch) {
  buffer_ += glyphs_.Bytes(ch);
  if (buffer_.size() >= kFlushAt) Flush();
}

void StreamView::ShownIn(uint8_t ch, uint8_t attribute) {
  // The foreground's intensity bit: bright on whatever background.
  if ((attribute & 0x08) == 0) {
    Shown(ch);
    return;
  }
  buffer_ += '[';
  Shown(ch);
  buffer_ += ']';
}

void StreamView::LineEnded() {
  buffer_ += '\n';
  if (buffer_.size() >= kFlushAt) Flush();
}

void StreamView::StatusShown(std::string_view text) {
  if (text.empty()) return;
  for (char ch : text) Shown(static_cast<uint8_t>(ch));
  LineEnded();
}

void StreamView::Cleared() { buffer_ += clear_; }

void StreamView::Refresh(const Console& /*console*/) { Flush(); }

void StreamView::Flush() {
  size_t done = 0;
  while (done < buffer_.size()) {
    ssize_t n = write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    done += static_cast<size_t>(n);
  }
  buffer_.clear();
}

}  // namespace cord
