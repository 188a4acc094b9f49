// SPDX-License-Identifier: MIT
// Drives that are a CD image or a disc device: the disc read once, its
// folders walked without a call.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "base/drive_letter.h"
#include "base/failure.h"
#include "dos/cue_image.h"
#include "dos/directory_handles.h"
#include "dos/dos_drives.h"
#include "dos/dos_short_names.h"
#include "dos/host_errors.h"
#include "dos/host_paths.h"
#include "dos/iso_image.h"

namespace cord {
using namespace host_paths;

bool DosDrives::RootIsDisc(WalkState& walk) {
  DriveRoot& root = *walk.root;
  if (root.image_tried) return false;
  root.image_tried = true;
  // The map's entry is the sysop's, trusted: its links are followed. A handle
  // first, so that only a regular file or a block device is opened.
  const int handle = fs_->Open(root.path, O_PATH | O_CLOEXEC);
  if (handle < 0) return false;
  FileInfo info;
  const bool disc = fs_->FileStat(handle, &info) == 0 && (S_ISREG(info.mode) || S_ISBLK(info.mode));
  const int fd = disc ? fs_->Reopen(handle, O_RDONLY | O_CLOEXEC | O_NONBLOCK) : -1;
  fs_->Close(handle);
  if (!disc) return false;
  if (fd == -ENOMEDIUM) {
    root.image_note = "no disc";
    return false;
  }
  if (fd < 0) {
    root.image_note = std::string("disc cannot be read: ") + std::strerror(-fd);
    return false;
  }
  // A CUE sheet or a BIN by its name; any other file or device as an ISO image.
  std::optional<IsoImage> cue =
      S_ISREG(info.mode) ? ReadCueOrBinImage(*fs_, root.path, fd, info) : std::nullopt;
  IsoImage read = cue ? std::move(*cue) : ReadIsoImage(*fs_, fd, &info);
  fs_->Close(fd);
  if (read.status != IsoImage::kRead) {
    root.image_note = read.status == IsoImage::kNoDisc ? "no disc" : read.reason;
    if (read.status == IsoImage::kUnreadable) root.image_note = "disc " + read.reason;
    return false;
  }
  root.image = std::make_shared<const IsoTree>(std::move(read.tree));
  root.image_note = S_ISBLK(info.mode) ? "CD device" : "CD image";
  root.error = 0;
  walk.restart = true;
  return true;
}

int DosDrives::WalkImage(WalkState& walk) {
  // Every folder of the disc is known: the walk costs no call.
  const IsoTree& tree = *walk.root->image;
  WalkAnswer& found = *walk.found;
  found.on_image = true;
  path_.assign(walk.root->path);
  std::string folder;  // the listing's key: "" for the root
  for (std::size_t k = 0; k < part_count_; ++k) {
    const bool last = k + 1 == part_count_;
    const auto listing = tree.listings.find(folder);
    if (listing == tree.listings.end()) return kPathNotFound;
    // The name as DOS cuts it among those shown (iso_image.h).
    const DirEntry* entry = FindOnDisc(listing->second, parts_[k]);
    found.directory_size = path_.size();
    Append(path_, entry != nullptr ? std::string_view(entry->name) : parts_[k]);
    if (entry == nullptr) {
      if (!last) return kPathNotFound;
      found.nul = DosDeviceName(parts_[k]) == DosNameMatch::kNul;
      found.exists = found.nul;
      walk.done = true;
      return 0;
    }
    if (last) {
      found.exists = true;
      found.type = entry->type;
      walk.done = true;
      return 0;
    }
    if (entry->type != DT_DIR) return kPathNotFound;
    folder += (folder.empty() ? "" : "\\") + entry->name;
  }
  found.exists = true;  // the root itself
  found.type = DT_DIR;
  walk.done = true;
  return 0;
}

bool DosDrives::ShowsHostNamesOfACd(int drive) {
  if (drive < 1 || drive > kDriveCount) return false;
  const DriveRoot& root = roots_[drive];
  if (root.path.empty() || root.image || root.error != 0) return false;
  const int handle = handles_.Of(root.path);
  uint64_t type = 0;
  if (handle < 0 || fs_->FileSystemType(handle, &type) != 0) return false;
  if (type != HostFs::kIso9660 && type != HostFs::kUdf) return false;
  const int fd = fs_->OpenAt(handle, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  std::vector<DirEntry> listing;
  fs_->ListDirectory(fd, &listing);
  fs_->Close(fd);
  const std::vector<std::string> shown = DosShortNames(listing);
  for (std::size_t k = 0; k < listing.size(); ++k) {
    std::string upper = listing[k].name;
    for (char& c : upper) c = Upper(c);
    if (shown[k] != upper) return true;
  }
  return false;
}

const IsoTree* DosDrives::DiscTree(int drive) const {
  if (drive < 1 || drive > kDriveCount) return nullptr;
  return roots_[drive].image.get();
}

std::string DosDrives::DriveKind(int drive) const {
  if (drive < 1 || drive > kDriveCount) return {};
  const DriveRoot& root = roots_[drive];
  if (root.path.empty()) return "no entry in dosdevices";
  if (!root.image_note.empty()) return root.image_note;
  if (root.error == ENOENT) return "missing";
  if (root.error != 0) return std::strerror(root.error);
  return "directory";
}

}  // namespace cord
