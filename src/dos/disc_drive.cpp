// SPDX-License-Identifier: MIT
// Drives that are a CD image or a disc device: the disc read once, its
// folders walked without a call.
#include "dos/disc_drive.h"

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
#include "dos/dos_short_names.h"
#include "dos/host_errors.h"
#include "dos/host_paths.h"
#include "dos/iso_image.h"
#include "dos/open_regular.h"

namespace cord {
using namespace host_paths;

bool ReadDisc(HostFs& fs, DirectoryHandles& handles, DriveRoot& root, const FileInfo* seen) {
  // Only a regular file or a block device is opened, and without blocking.
  if (root.error != 0 || root.path == "/") return false;
  const int dir = handles.Of(ParentPath(root.path));
  if (dir < 0) return false;
  const JudgedFile opened = OpenJudged(fs, dir, std::string(LastName(root.path)),
                                       O_RDONLY | O_CLOEXEC | O_NONBLOCK, Wanted::kDisc, seen);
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
  // A CUE sheet or a BIN by its name; any other file or device as an ISO image.
  std::optional<IsoImage> cue =
      S_ISREG(info.mode) ? ReadCueOrBinImage(fs, root.path, fd, info) : std::nullopt;
  IsoImage read = cue ? std::move(*cue) : ReadIsoImage(fs, fd, &info);
  fs.Close(fd);
  if (read.status != IsoImage::kRead) {
    root.image_note = read.status == IsoImage::kNoDisc ? "no disc" : read.reason;
    if (read.status == IsoImage::kUnreadable) root.image_note = "disc " + read.reason;
    return false;
  }
  root.image = std::make_shared<const IsoTree>(std::move(read.tree));
  root.image_note = S_ISBLK(info.mode) ? "CD device" : "CD image";
  root.error = 0;
  return true;
}

int LookUpOnDisc(const IsoTree& tree, const std::string& root_path, const DosPath& name,
                 std::string& path, WalkAnswer* found) {
  // Every folder of the disc is known: the walk costs no call.
  WalkAnswer& answer = *found;
  answer.on_image = true;
  path.assign(root_path);
  std::string folder;  // the listing's key: "" for the root
  for (std::size_t k = 0; k < name.count; ++k) {
    const bool last = k + 1 == name.count;
    const auto listing = tree.listings.find(folder);
    if (listing == tree.listings.end()) return kPathNotFound;
    // The name as DOS cuts it among those shown (iso_image.h).
    const DirEntry* entry = FindOnDisc(listing->second, name.part(k));
    answer.directory_size = path.size();
    Append(path, entry != nullptr ? std::string_view(entry->name) : name.part(k));
    if (entry == nullptr) {
      if (!last) return kPathNotFound;
      answer.nul = DosDeviceName(name.part(k)) == DosNameMatch::kNul;
      answer.exists = answer.nul;
      return 0;
    }
    if (last) {
      answer.exists = true;
      answer.type = entry->type;
      return 0;
    }
    if (entry->type != DT_DIR) return kPathNotFound;
    folder += (folder.empty() ? "" : "\\") + entry->name;
  }
  answer.exists = true;  // the root itself
  answer.type = DT_DIR;
  return 0;
}

bool ShowsHostNamesOfACd(HostFs& fs, int handle) {
  uint64_t type = 0;
  if (fs.FileSystemType(handle, &type) != 0) return false;
  if (type != HostFs::kIso9660 && type != HostFs::kUdf) return false;
  const int fd = fs.OpenAt(handle, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  std::vector<DirEntry> listing;
  fs.ListDirectory(fd, &listing);
  fs.Close(fd);
  const std::vector<std::string> shown = DosShortNames(listing);
  for (std::size_t k = 0; k < listing.size(); ++k) {
    std::string upper = listing[k].name;
    for (char& c : upper) c = Upper(c);
    if (shown[k] != upper) return true;
  }
  return false;
}

}  // namespace cord
