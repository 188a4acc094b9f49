// SPDX-License-Identifier: MIT
// The drives of one run: the map, the listings and the links it keeps.
#include "dos/dos_drives.h"

#include <utility>

#include "base/drive_letter.h"

namespace cord {

DosDrives::DosDrives(HostFs& fs, DriveMap map)
    : fs_(&fs), map_(std::move(map)), listings_(fs), links_(fs) {
  // A lookup's host path grows in this memory, not anew for every probe.
  path_.reserve(4096);
}

std::optional<DosDrives> DosDrives::Open(HostFs& fs, const std::string& start_directory,
                                         std::string* error, bool start_is_canonical) {
  std::optional<DriveMap> map = DriveMap::Read(fs, start_directory, error, start_is_canonical);
  if (!map) return std::nullopt;
  DosDrives drives(fs, std::move(*map));
  drives.ForgetListings();
  return drives;
}

bool DosDrives::CanonicalRoot(int drive) {
  if (!map_.MakeCanonical(drive)) return false;
  listings_.Changed();
  return true;
}

void DosDrives::ForgetListings() {
  listings_.Forget(map_.start_chain());
  links_.Forget();
}

void DosDrives::NoteWritable(std::string_view path) { listings_.NoteWritable(path); }

bool DosDrives::ListedNames(std::string_view directory, std::string_view prefix,
                            std::vector<DirEntry>* names) const {
  return listings_.ListedNames(directory, prefix, names);
}

void DosDrives::KeepListing(std::string_view directory, std::vector<DirEntry> entries) {
  listings_.KeepListing(directory, entries);
}

std::optional<std::string> DosDrives::Root(int drive) const {
  if (drive < 1 || drive > kDriveCount || map_.root(drive).path.empty()) return std::nullopt;
  return map_.root(drive).path;
}

std::string DosDrives::DriveKind(int drive) const { return map_.Kind(drive); }

}  // namespace cord
