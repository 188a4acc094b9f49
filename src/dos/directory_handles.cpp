// SPDX-License-Identifier: MIT
// Directory handles held for a run, opened once each with no link followed.
#include "dos/directory_handles.h"

#include <fcntl.h>

#include <cerrno>
#include <utility>

namespace cord {

DirectoryHandles::~DirectoryHandles() { CloseAll(); }

DirectoryHandles::DirectoryHandles(DirectoryHandles&& other) noexcept
    : fs_(other.fs_), held_(std::exchange(other.held_, {})), leave_to_exit_(other.leave_to_exit_) {}

DirectoryHandles& DirectoryHandles::operator=(DirectoryHandles&& other) noexcept {
  if (this != &other) {
    CloseAll();
    fs_ = other.fs_;
    held_ = std::exchange(other.held_, {});
    leave_to_exit_ = other.leave_to_exit_;
  }
  return *this;
}

void DirectoryHandles::CloseAll() {
  if (!leave_to_exit_) {
    for (const auto& [path, held] : held_) fs_->Close(held.fd);
  }
  held_.clear();
}

int DirectoryHandles::Of(std::string_view path) {
  if (int fd = Find(path); fd >= 0) return fd;
  // Not blocking, in case the name leads to a device after all.
  int fd = fs_->OpenNoLinks(std::string(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  bool listed = false;
  if (fd == -EACCES) {
    // A directory that may be searched but not read still holds names.
    fd = fs_->OpenNoLinks(std::string(path), O_PATH | O_DIRECTORY | O_CLOEXEC);
    listed = true;
  }
  if (fd < 0) return fd;
  held_.emplace(std::string(path), Held{fd, listed});
  return fd;
}

int DirectoryHandles::Keep(std::string_view path, int fd) {
  if (int held = Find(path); held >= 0) {
    if (held != fd) fs_->Close(fd);
    return held;
  }
  held_.emplace(std::string(path), Held{fd, true});
  return fd;
}

int DirectoryHandles::Find(std::string_view path) const {
  auto known = held_.find(path);
  return known == held_.end() ? -1 : known->second.fd;
}

int DirectoryHandles::TakeUnlisted(std::string_view path) {
  auto known = held_.find(path);
  if (known == held_.end() || known->second.listed) return -1;
  known->second.listed = true;
  return known->second.fd;
}

std::string_view ParentPath(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? std::string_view("/") : path.substr(0, slash);
}

std::string_view LastName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace cord
