// SPDX-License-Identifier: MIT
// The presence probe's open, with the first read of a file it keeps.
#include "dos/probed_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "base/failure.h"
#include "dos/failure_details.h"
#include "dos/host_errors.h"

namespace cord {

int TryOpenAndClose(DosDrives& drives, std::string_view dos_name) {
  // A handle only, its kind asked: a pipe or device named as the file is
  // never opened. A directory standing where the file is wanted is refused
  // (75), as DOS refuses it.
  return drives.Probe(dos_name);
}

int TryOpenToRead(DosDrives& drives, std::string_view dos_name, ProbedFile* file) {
  // Not blocking, as the probe's open: the read that follows takes regular
  // files, which no flag of this kind changes. The host is not asked what
  // the file is: the probe reads its first bytes at once, and a directory
  // refuses that read.
  int failure = 0;
  ResolvedName host;
  int fd =
      drives.OpenFile(dos_name, O_RDONLY | O_CLOEXEC | O_NONBLOCK, &failure, &host, /*probe=*/true);
  if (fd < 0) return failure;
  ProbedFile probed(drives.fs(), fd, std::move(host));
  if (probed.ReadHead() == EISDIR) return kPathFileAccessError;  // as DOS refuses a directory
  *file = std::move(probed);
  return 0;
}

int ProbedFile::ReadHead() {
  head_ = std::make_unique_for_overwrite<char[]>(kHead);
  const ssize_t n = fs_->Read(fd_, head_.get(), kHead);
  if (n < 0) {
    head_.reset();
    return static_cast<int>(-n) == EISDIR ? EISDIR : 0;
  }
  head_size_ = static_cast<std::size_t>(n);
  return 0;
}

ProbedFile& ProbedFile::operator=(ProbedFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) fs_->Close(fd_);
    fs_ = other.fs_;
    fd_ = std::exchange(other.fd_, -1);
    host_ = std::move(other.host_);
    head_ = std::move(other.head_);
    head_size_ = std::exchange(other.head_size_, 0);
  }
  return *this;
}

ProbedFile::~ProbedFile() {
  if (fd_ >= 0) fs_->Close(fd_);
}

void OpenAndClose(DosDrives& drives, std::string_view dos_name) {
  if (int failure = TryOpenAndClose(drives, dos_name)) {
    Fail(failure, DescribeFailure(drives, dos_name, failure, Access::kRead));
  }
}

}  // namespace cord
