// SPDX-License-Identifier: MIT
// The directory handles a run holds: each host directory the drive layer
// judged is opened once, and every later call on a name in it goes through it.
//
// A handle is opened from the canonical path with no link followed in any
// part (HostFs::OpenNoLinks), so it holds the directory the lookups saw, or
// nothing: a folder swapped for a link since cannot steer a call made through
// it. Handles stay open until the run's drives are dropped; a run meets a
// few dozen directories at most.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/host_fs.h"

namespace cord {

class DirectoryHandles {
 public:
  explicit DirectoryHandles(HostFs& fs) : fs_(&fs) {}
  ~DirectoryHandles();
  DirectoryHandles(DirectoryHandles&& other) noexcept;
  DirectoryHandles& operator=(DirectoryHandles&& other) noexcept;
  DirectoryHandles(const DirectoryHandles&) = delete;
  DirectoryHandles& operator=(const DirectoryHandles&) = delete;

  // The handle of canonical host directory `path`, opened when not held yet
  // (for reading, so that it can be listed and synced; only for lookups
  // where the directory may not be read): the descriptor, or -errno (-ELOOP
  // when a part of the path is a link now, -ENOTDIR when it is no directory).
  int Of(std::string_view path);
  // Keeps `fd`, a directory just opened from `path` with no link on the way,
  // as its handle, unless one is held already (`fd` is then closed). Returns
  // the handle held.
  int Keep(std::string_view path, int fd);
  // The handle held for `path`, or -1.
  int Find(std::string_view path) const;
  // The handle held for `path` when it was opened for reading and has never
  // been listed (a listing reads it to its end), marked listed now; else -1.
  int TakeUnlisted(std::string_view path);
  // From now on the handles are not closed when the holder is dropped: the
  // process is ending, and the kernel closes them with it.
  void LeaveToExit() { leave_to_exit_ = true; }

 private:
  void CloseAll();

  HostFs* fs_;
  struct Held {
    int fd;
    bool listed;  // read to its end, or opened for lookups only
  };
  std::map<std::string, Held, std::less<>> held_;
  bool leave_to_exit_ = false;
};

// The directory part of absolute host path `path` ("/" for a name in the root).
std::string_view ParentPath(std::string_view path);
// The last name of absolute host path `path`.
std::string_view LastName(std::string_view path);

}  // namespace cord
