// SPDX-License-Identifier: MIT
// Drives that are a CD image or a disc device: the disc read once, its
// folders walked without a call.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "base/drive_letter.h"
#include "base/failure.h"
#include "dos/directory_handles.h"
#include "dos/dos_drives.h"
#include "dos/dos_short_names.h"
#include "dos/host_errors.h"
#include "dos/host_paths.h"
#include "dos/iso_image.h"
#include "dos/open_regular.h"

namespace cord {
using namespace host_paths;

bool DosDrives::RootIsDisc(WalkState& walk) {
  DriveRoot& root = *walk.root;
  if (root.image_tried) return false;
  root.image_tried = true;
  // The map's entry is the sysop's, trusted; the way to what it names is
  // made canonical under the link rule first, and the disc then opened by
  // the judged open through its directory's handle: only a regular file or
  // a block device, and without blocking.
  if (CanonicalRoot(walk.name->drive)) {
    root.image_tried = false;
    walk.restart = true;
    return true;
  }
  if (root.error != 0 || root.path == "/") return false;
  const int dir = listings_.handles().Of(ParentPath(root.path));
  if (dir < 0) return false;
  const JudgedFile opened = OpenJudged(*fs_, dir, std::string(LastName(root.path)),
                                       O_RDONLY | O_CLOEXEC | O_NONBLOCK, Wanted::kDisc);
  const FileInfo info = opened.info;
  const int fd = opened.fd;
  if (opened.verdict == Judged::kFailed && opened.error == ENOMEDIUM) {
    root.image_note = "no disc";
    return false;
  }
  if (opened.verdict == Judged::kFailed) {
    root.image_note = std::string("disc cannot be read: ") + std::strerror(opened.error);
    return false;
  }
  if (opened.verdict != Judged::kOpened) return false;
  IsoImage read = ReadIsoImage(*fs_, fd, &info);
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
  for (std::size_t k = 0; k < walk.name->count; ++k) {
    const bool last = k + 1 == walk.name->count;
    const auto listing = tree.listings.find(folder);
    if (listing == tree.listings.end()) return kPathNotFound;
    const std::string wanted = CutDosName(walk.name->parts[k]);
    const DirEntry* entry = nullptr;
    for (const DirEntry& candidate : listing->second) {
      if (candidate.name == wanted || CompareFolded(candidate.name, walk.name->parts[k]) == 0) {
        entry = &candidate;
        break;
      }
    }
    found.directory_size = path_.size();
    Append(path_, entry != nullptr ? std::string_view(entry->name) : walk.name->parts[k]);
    if (entry == nullptr) {
      if (!last) return kPathNotFound;
      found.nul = DosDeviceName(walk.name->parts[k]) == DosNameMatch::kNul;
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
  const DriveRoot& root = map_.root(drive);
  if (root.path.empty() || root.image || root.error != 0) return false;
  const int handle = listings_.handles().Of(root.path);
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

}  // namespace cord
