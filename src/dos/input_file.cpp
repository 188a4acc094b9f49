// SPDX-License-Identifier: MIT
// Buffered sequential input, ended by the file's end or a 1Ah byte.
#include "dos/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "base/failure.h"
#include "dos/failure_details.h"
#include "dos/host_errors.h"

namespace cord {
namespace {

// Opens a name for reading, throwing the failure with the detail of what
// stood in the way, for a caller that reads the file at once: its first read
// tells a directory standing where the file is wanted, which the caller
// refuses as DOS does (75).
int OpenForReading(DosDrives& drives, std::string_view dos_name, std::optional<uint64_t>* size) {
  int failure = 0;
  ResolvedName host;
  int fd = drives.OpenFile(dos_name, O_RDONLY | O_CLOEXEC, &failure, &host);
  // Another program's lease, held past the bounded wait: the open says so.
  if (fd < 0 && failure == kPermissionDenied && !host.refusal.empty()) Fail(failure, host.refusal);
  if (fd < 0) Fail(failure, DescribeFailure(drives, dos_name, failure, Access::kRead));
  if (host.info) *size = host.info->size;
  return fd;
}

}  // namespace

InputFile::InputFile(DosDrives& drives, std::string_view dos_name, std::size_t spare)
    : fs_(drives.fs()), fd_(OpenForReading(drives, dos_name, &known_size_)), name_(dos_name) {
  MakeBuffer(spare);
  // The first read at once: the open did not ask what the file is, and a
  // directory refuses this read as the open would have refused it.
  const ssize_t n = fs_.Read(fd_, buffer_.get(), capacity_);
  if (n < 0) {
    const int error = static_cast<int>(-n);
    fs_.Close(std::exchange(fd_, -1));
    if (error == EISDIR) {
      Fail(kPathFileAccessError,
           DescribeFailure(drives, dos_name, kPathFileAccessError, Access::kRead));
    }
    Fail(FailureForError(error, Access::kRead), HostDetail(name_, "", error));
  }
  TakeRead(static_cast<std::size_t>(n));
}

InputFile::InputFile(ProbedFile&& file) : fs_(file.fs()), name_(file.host().dos_path) {
  if (file.host().info) known_size_ = file.host().info->size;
  if (file.head_read()) {
    // The probe's read was this file's first.
    const std::size_t n = file.head().size();
    capacity_ = ProbedFile::kHead;
    buffer_ = file.TakeHead();
    fd_ = file.Release();
    TakeRead(n);
    return;
  }
  fd_ = file.Release();
  MakeBuffer(0);
}

void InputFile::MakeBuffer(std::size_t spare) {
  if (known_size_)
    capacity_ = static_cast<std::size_t>(std::min<uint64_t>(*known_size_ + 1, kLargestBuffer));
  capacity_ += spare;
  buffer_ = std::make_unique_for_overwrite<char[]>(capacity_);
}

InputFile::~InputFile() {
  if (fd_ >= 0) fs_.Close(fd_);
}

bool InputFile::Fill() {
  pos_ = len_ = stop_ = 0;
  if (at_size_) {
    ended_ = true;
    return false;
  }
  if (known_size_ && read_ > *known_size_ && capacity_ < kLargestBuffer) {
    // Larger than the size heard of: read on in the largest pieces.
    capacity_ = kLargestBuffer;
    buffer_ = std::make_unique_for_overwrite<char[]>(capacity_);
  }
  ssize_t n = fs_.Read(fd_, buffer_.get(), capacity_);
  if (n < 0) {
    const int error = static_cast<int>(-n);
    Fail(FailureForError(error, Access::kRead), HostDetail(name_, "", error));
  }
  return TakeRead(static_cast<std::size_t>(n));
}

bool InputFile::TakeRead(std::size_t n) {
  if (n == 0) {
    ended_ = true;
    return false;
  }
  len_ = stop_ = n;
  read_ += len_;
  // A read short of the buffer has met the end: a regular file gives less
  // only there. Where the host told a size, only a read that ends just at it
  // counts (a file grown since would have filled the buffer).
  at_size_ = len_ < capacity_ && (!known_size_ || read_ == *known_size_);
  const void* mark = std::memchr(buffer_.get(), kEndOfFile, len_);
  if (mark != nullptr)
    stop_ = static_cast<std::size_t>(static_cast<const char*>(mark) - buffer_.get());
  return true;
}

bool InputFile::AtEndSlow() {
  if (ended_) return true;
  if (pos_ == len_ && !Fill()) return true;
  if (buffer_[pos_] == kEndOfFile) ended_ = true;
  return ended_;
}

uint8_t InputFile::ReadByteSlow() {
  if (AtEndSlow()) Fail(kInputPastEnd, name_ + ": read past its end");
  return static_cast<uint8_t>(buffer_[pos_++]);
}

std::string_view InputFile::Buffered() {
  if (AtEnd()) return {};
  return std::string_view(buffer_.get() + pos_, stop_ - pos_);
}

std::size_t InputFile::Read(char* out, std::size_t max) {
  std::size_t done = 0;
  while (done < max && !AtEnd()) {
    std::size_t take = std::min(stop_ - pos_, max - done);
    std::memcpy(out + done, buffer_.get() + pos_, take);
    pos_ += take;
    done += take;
  }
  return done;
}

}  // namespace cord
