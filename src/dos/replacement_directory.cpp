// SPDX-License-Identifier: MIT
// The directories new files are made in: one listing, one sync each.
#include "dos/replacement_directory.h"

#include <fcntl.h>

#include <utility>

namespace cord {

// The map holds weak pointers only: the files own the directory, and once the last lets go its
// entry expires and the next call makes a fresh one, listed anew.
std::shared_ptr<ReplacementDirectory> ReplacementDirectories::Of(DosDrives& drives,
                                                                 const std::string& path,
                                                                 int handle) {
  ReplacementDirectories* shared = current_;
  if (shared != nullptr) {
    if (auto known = shared->held_.find(path); known != shared->held_.end()) {
      if (std::shared_ptr<ReplacementDirectory> directory = known->second.lock()) return directory;
    }
  }
  auto directory = std::make_shared<ReplacementDirectory>(drives.fs(), path, handle);
  // Overwrites an expired entry of the same path, which a plain insert would keep.
  if (shared != nullptr) shared->held_.insert_or_assign(path, directory);
  return directory;
}

const std::vector<DirEntry>* ReplacementDirectory::HiddenNames(DosDrives& drives) {
  if (!listed_) {
    listed_ = true;
    readable_ = drives.Directory(path_).ListedNames(".", &hidden_) || ListHere(drives);
  }
  return readable_ ? &hidden_ : nullptr;
}

void ReplacementDirectory::End(bool committed) {
  // With two files begun, a commit leaves begun_ at 1 and changed_ set; dropping the other then
  // still syncs.
  changed_ = changed_ || committed;
  if (--begun_ > 0 || !changed_) return;
  changed_ = false;
  if (fs_.Sync(handle_) != 0) {
    // The files' own data is on disk; a directory that cannot be synced is left so.
  }
}

bool ReplacementDirectory::ListHere(DosDrives& drives) {
  const int fd = fs_.OpenAt(handle_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  std::vector<DirEntry> entries;
  const int listed = fs_.ListDirectory(fd, &entries);
  fs_.Close(fd);
  if (listed < 0) return false;
  for (const DirEntry& entry : entries) {
    if (!entry.name.empty() && entry.name.front() == '.') hidden_.push_back(entry);
  }
  drives.Directory(path_).KeepListing(std::move(entries));
  return true;
}

}  // namespace cord
