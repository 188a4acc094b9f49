// SPDX-License-Identifier: MIT
#include "dos/dos_listing.h"

#include <dirent.h>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "base/drive_letter.h"
#include "base/failure.h"
#include "dos/dos_short_names.h"
#include "dos/host_paths.h"

namespace cord {
namespace {

// The drive `dos_path` names: its letter, or C:, the current drive.
int DriveOf(std::string_view dos_path) {
  if (dos_path.size() >= 2 && dos_path[1] == ':') {
    const int drive = DriveNumber(dos_path[0]);
    if (drive >= 1 && drive <= kDriveCount) return drive;
  }
  return DriveNumber('C');
}

// `dos_path` without separators at its end ("D:\SUB\" is "D:\SUB"), but a
// root's own ("D:\", "\").
std::string_view WithoutTrailingSeparator(std::string_view dos_path) {
  while (dos_path.size() > 1 && (dos_path.back() == '\\' || dos_path.back() == '/') &&
         dos_path[dos_path.size() - 2] != ':')
    dos_path.remove_suffix(1);
  return dos_path;
}

// Why the drive lends no folder, once the root has been asked: no disc, a
// root that is missing, one that cannot be read.
void JudgeDrive(DosDrives& drives, DosListing& listing) {
  const std::string letter = std::string(1, DriveLetter(listing.drive)) + ":\\";
  try {
    drives.Resolve(letter, Access::kRead);
  } catch (const Failure&) {
  }
  const std::string kind = drives.facts().DriveKind(listing.drive);
  if (kind == "no entry in dosdevices") {
    listing.status = DosListing::kNoDrive;
  } else if (kind == "missing" || kind == "no disc" || kind == "not a CD image") {
    listing.status = DosListing::kEmptyDrive;
  } else if (kind != "directory" && kind != "CD image" && kind != "CD device") {
    listing.status = DosListing::kUnreadable;
  } else {
    return;  // the drive is there: the folder is not
  }
  listing.reason = kind;
}

// What the entry `name` of host folder `host` leads to, for a link or a name
// whose kind the host did not tell: a folder (true), a file (false), or
// nothing (a link that leads nowhere, or that the link rule does not follow).
std::optional<bool> ReachesFolder(DosDrives& drives, const ResolvedName& host,
                                  const std::string& name) {
  const std::string path = host.dos_path + (host.dos_path.ends_with("\\") ? "" : "\\") + name;
  try {
    if (!drives.Resolve(path, Access::kRead).exists) return std::nullopt;
  } catch (const Failure&) {
    return std::nullopt;
  }
  return drives.HostDirectory(path + "\\").has_value();
}

// The host folder `host` (as Resolve gave it), listed through the handle of
// the directory that holds it, in the host's order.
void ListHostFolder(DosDrives& drives, const ResolvedName& host, DosListing& listing) {
  HostFs& fs = drives.fs();
  const int parent = drives.Directory(host.directory).handle();
  int fd = parent;
  if (parent >= 0) {
    const std::string name = host.name.empty() ? "." : host.name;
    fd = fs.OpenAt(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  }
  std::vector<DirEntry> entries;
  const int listed = fd >= 0 ? fs.ListDirectory(fd, &entries) : fd;
  if (fd >= 0) fs.Close(fd);
  if (listed < 0) {
    listing.status = listed == -ENOTDIR ? DosListing::kNotAFolder : DosListing::kUnreadable;
    listing.reason = std::strerror(-listed);
    return;
  }
  // Every entry counts for the aliases' numbers, a link that leads nowhere
  // too, though DOS does not list it.
  const std::vector<std::string> shown = DosShortNames(entries);
  for (std::size_t k = 0; k < entries.size(); ++k) {
    bool folder = entries[k].type == DT_DIR;
    if (entries[k].type == DT_LNK || entries[k].type == DT_UNKNOWN) {
      const std::optional<bool> reached = ReachesFolder(drives, host, entries[k].name);
      if (!reached) continue;
      folder = *reached;
    }
    listing.names.push_back({shown[k], std::move(entries[k].name), folder});
  }
  // DOS lists a host folder's folders first, then its files, each by name.
  std::stable_sort(listing.names.begin(), listing.names.end(),
                   [](const DosFolderName& a, const DosFolderName& b) {
                     return a.folder != b.folder ? a.folder : a.shown < b.shown;
                   });
  listing.status = DosListing::kListed;
}

// The disc's folder `host` leads to, below the drive's root.
void ListDiscFolder(const IsoTree& tree, const std::string& root, const ResolvedName& host,
                    DosListing& listing) {
  std::string key = host.path.size() > root.size() ? host.path.substr(root.size() + 1) : "";
  for (char& c : key) {
    if (c == '/') c = '\\';
  }
  listing.on_disc = true;
  listing.volume_label = tree.volume_label;
  const auto folder = tree.listings.find(key);
  if (folder == tree.listings.end()) {
    listing.status = DosListing::kNotAFolder;
    return;
  }
  for (const DirEntry& entry : folder->second)
    listing.names.push_back({entry.name, entry.name, entry.type == DT_DIR});
  listing.status = DosListing::kListed;
}

}  // namespace

DosListing ListDosFolder(DosDrives& drives, std::string_view dos_path) {
  DosListing listing;
  dos_path = WithoutTrailingSeparator(dos_path);
  listing.drive = DriveOf(dos_path);
  listing.folder = std::string(dos_path);
  ResolvedName host;
  try {
    host = drives.Resolve(dos_path, Access::kRead);
    listing.folder = host.dos_path;
  } catch (const Failure& failure) {
    JudgeDrive(drives, listing);
    if (listing.reason.empty() && failure.number() == kBadFileName) listing.reason = "no DOS name";
    return listing;
  }
  if (!host.exists) {
    JudgeDrive(drives, listing);
    return listing;
  }
  if (const IsoTree* tree = drives.facts().DiscTree(listing.drive)) {
    ListDiscFolder(*tree, drives.facts().Root(listing.drive).value_or(""), host, listing);
  } else {
    ListHostFolder(drives, host, listing);
  }
  return listing;
}

}  // namespace cord
