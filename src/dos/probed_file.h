// SPDX-License-Identifier: MIT
// The presence probe's open of a file, and the file it keeps open for the
// read that follows; the largest buffer of every file kind.
//
// Host errors become failure numbers by the one table in host_errors.cpp.
// Every host call goes through the drives' HostFs.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>

#include "dos/dos_drives.h"

namespace cord {

// The most a file kind buffers: a file that small is read or written in one
// call, a larger one in pieces of this size, so memory stays the same
// whatever the size of a file.
constexpr std::size_t kLargestBuffer = 128 * 1024;

// The presence probe's open for sequential reading and its close; throws the
// failure the open meets.
void OpenAndClose(DosDrives& drives, std::string_view dos_name);
// The same without throwing: returns the failure number, 0 when it opened.
int TryOpenAndClose(DosDrives& drives, std::string_view dos_name);

// A file the presence probe found and kept open for the read that follows it
// (the settings, the drive table, the catalogue), so that reading it costs no
// second open and no close between. Closed when dropped unread.
class ProbedFile {
 public:
  // How much of the file the probe reads: the files probed so are small,
  // and a read this long takes them whole.
  static constexpr std::size_t kHead = 16384;

  ProbedFile() = default;
  ProbedFile(HostFs& fs, int fd, ResolvedName host) : fs_(&fs), fd_(fd), host_(std::move(host)) {}
  ProbedFile(ProbedFile&& other) noexcept
      : fs_(other.fs_),
        fd_(std::exchange(other.fd_, -1)),
        host_(std::move(other.host_)),
        head_(std::move(other.head_)),
        head_size_(std::exchange(other.head_size_, 0)) {}
  ProbedFile& operator=(ProbedFile&& other) noexcept;
  ~ProbedFile();

  // Reads the first kHead bytes, the start of the read that follows, so the
  // probe itself meets a directory standing as the file. Returns 0, or
  // EISDIR for a directory; another host error is left for the reader,
  // which meets it again on its own read and tells it.
  int ReadHead();

  // The name as the probe resolved it, with what the run knows of the file.
  const ResolvedName& host() const { return host_; }
  HostFs& fs() const { return *fs_; }
  // True once ReadHead has read the first bytes (until TakeHead); head() are
  // those bytes, whole() says they are all the file holds (the read came
  // back short).
  bool head_read() const { return head_ != nullptr; }
  std::string_view head() const { return {head_.get(), head_size_}; }
  bool whole() const { return head_read() && head_size_ < kHead; }
  // The buffer of head(), kHead bytes, now the caller's: head_read() is then
  // false.
  std::unique_ptr<char[]> TakeHead() { return std::move(head_); }
  // The descriptor, now the caller's to close.
  int Release() { return std::exchange(fd_, -1); }

 private:
  HostFs* fs_ = nullptr;
  int fd_ = -1;
  ResolvedName host_;
  std::unique_ptr<char[]> head_;  // null until ReadHead has read
  std::size_t head_size_ = 0;
};

// The probe's open, the file kept open in `file`: returns the failure number
// as TryOpenAndClose does, 0 when it opened.
int TryOpenToRead(DosDrives& drives, std::string_view dos_name, ProbedFile* file);

}  // namespace cord
