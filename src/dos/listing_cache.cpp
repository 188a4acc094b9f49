// SPDX-License-Identifier: MIT
// What the run knows of host directories and files: listings kept for the
// run, matched case-insensitively and by the names DOS shows.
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
#include "dos/host_errors.h"
#include "dos/host_paths.h"

namespace cord {
using namespace host_paths;

void DosDrives::ForgetListings() {
  directories_.clear();
  ++generation_;
  files_.clear();
  links_.clear();
  for (const std::string& directory : start_chain_) NoteDirectory(directory);
}

DosDrives::Directory* DosDrives::FindDirectory(std::string_view path) {
  auto known = directories_.find(path);
  return known == directories_.end() ? nullptr : &known->second;
}

DosDrives::Directory& DosDrives::NoteDirectory(std::string_view path) {
  auto known = directories_.find(path);
  if (known == directories_.end()) {
    known = directories_.emplace(std::string(path), Directory{}).first;
    ++generation_;  // a root's directory looked up before may be this one
  }
  return known->second;
}

int DosDrives::ListHere(Directory** directory) {
  const int fd = fs_->OpenNoLinks(path_, kListFlags);
  if (fd == -ENOENT || fd == -ENOTDIR || fd == -ELOOP) return -fd;
  // A directory that cannot be listed offers no other spellings.
  *directory = &NoteDirectory(path_);
  ReadListing(fd, path_, **directory);
  return 0;
}

void DosDrives::ReadListing(int fd, std::string_view path, Directory& directory) {
  std::vector<DirEntry> listing;
  if (fd >= 0) {
    fs_->ListDirectory(fd, &listing);
    CutListing(path, listing);
    // Kept as the directory's handle: the names just listed are judged
    // through it.
    handles_.Keep(path, fd);
  }
  StoreListing(listing, directory);
}

int DosDrives::StatIn(std::string_view path, FileInfo* info) {
  const int dir = handles_.Of(ParentPath(path));
  if (dir < 0) return dir;
  return fs_->StatAt(dir, std::string(LastName(path)), info);
}

int DosDrives::ReadLinkIn(std::string_view path, std::string* target) {
  const int dir = handles_.Of(ParentPath(path));
  if (dir < 0) return dir;
  return fs_->ReadLinkAt(dir, std::string(LastName(path)), target);
}

void DosDrives::StoreListing(const std::vector<DirEntry>& listing, Directory& directory) {
  directory.names.clear();
  directory.entries.clear();
  directory.dos_index.clear();
  directory.dos_indexed = false;
  std::size_t bytes = 0;
  for (const DirEntry& entry : listing) bytes += entry.name.size();
  directory.names.reserve(bytes);
  directory.entries.reserve(listing.size());
  for (const DirEntry& entry : listing) {
    directory.entries.push_back(Entry{static_cast<uint32_t>(directory.names.size()),
                                      static_cast<uint32_t>(entry.name.size()), entry.type});
    directory.names += entry.name;
  }
  const std::string& names = directory.names;
  auto name = [&](const Entry& e) { return std::string_view(names).substr(e.offset, e.length); };
  std::sort(directory.entries.begin(), directory.entries.end(),
            [&](const Entry& a, const Entry& b) {
              const int folded = CompareFolded(name(a), name(b));
              return folded != 0 ? folded < 0 : name(a) < name(b);
            });
  directory.listed = true;
}

void DosDrives::NoteFile(std::string_view path, const FileInfo* info) {
  auto known = files_.find(path);
  if (known == files_.end()) known = files_.emplace(std::string(path), FileFacts{}).first;
  if (info != nullptr) known->second.info = *info;
}

void DosDrives::NoteWritable(std::string_view path) {
  if (auto known = files_.find(path); known != files_.end()) known->second.writable = true;
}

bool DosDrives::ListedNames(std::string_view directory, std::string_view prefix,
                            std::vector<DirEntry>* names) const {
  auto known = directories_.find(directory);
  if (known == directories_.end() || !known->second.listed) return false;
  const Directory& listed = known->second;
  for (const Entry& entry : listed.entries) {
    const std::string_view name = NameOf(listed, entry);
    if (name.substr(0, prefix.size()) == prefix)
      names->push_back(DirEntry{std::string(name), entry.type});
  }
  return true;
}

void DosDrives::KeepListing(std::string_view directory, std::vector<DirEntry> entries) {
  CutListing(directory, entries);
  StoreListing(entries, NoteDirectory(directory));
}

void DosDrives::CutListing(std::string_view path, std::vector<DirEntry>& listing) {
  if (listing.size() <= HostFs::kMostListed) return;
  listing.resize(HostFs::kMostListed);
  if (std::find(cut_folders_.begin(), cut_folders_.end(), path) == cut_folders_.end())
    cut_folders_.emplace_back(path);
}

std::string_view DosDrives::NameOf(const Directory& directory, const Entry& entry) {
  return std::string_view(directory.names).substr(entry.offset, entry.length);
}

DosDrives::Entry* DosDrives::Match(Directory& directory, std::string_view wanted) {
  std::vector<Entry>& entries = directory.entries;
  auto first = std::lower_bound(entries.begin(), entries.end(), wanted,
                                [&](const Entry& entry, std::string_view name) {
                                  return CompareFolded(NameOf(directory, entry), name) < 0;
                                });
  Entry* match = nullptr;
  for (auto it = first; it != entries.end() && CompareFolded(NameOf(directory, *it), wanted) == 0;
       ++it) {
    if (NameOf(directory, *it) == wanted) return &*it;
    if (match == nullptr) match = &*it;  // the first in byte order
  }
  return match;
}

DosDrives::Entry* DosDrives::MatchDosForm(Directory& directory, std::string_view typed, bool* nul) {
  // Match has tried the whole host name; what is left is a device name or
  // the name DOS shows for an entry (dos_short_names.h), the first in the
  // host's order. Most probes of a disc miss here, so the names DOS shows are
  // worked out once a listing, kept sorted, and a miss costs a search.
  const DosNameMatch::Kind device = DosDeviceName(typed);
  *nul = device == DosNameMatch::kNul;
  if (device != DosNameMatch::kMissing) return nullptr;
  if (!directory.dos_indexed) IndexDosNames(directory);
  const std::string cut = CutDosName(typed);
  if (cut.empty()) return nullptr;
  const std::vector<DosName>& index = directory.dos_index;
  auto found = std::lower_bound(
      index.begin(), index.end(), cut,
      [](const DosName& name, const std::string& wanted) { return name.shown < wanted; });
  return found != index.end() && found->shown == cut ? &directory.entries[found->entry] : nullptr;
}

void DosDrives::IndexDosNames(Directory& directory) {
  // The listing in the host's order, as the names are stored (the offsets
  // of its names), since the aliases' numbers follow it.
  std::vector<uint32_t> order(directory.entries.size());
  for (uint32_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    return directory.entries[a].offset < directory.entries[b].offset;
  });
  std::vector<DirEntry> listing;
  listing.reserve(order.size());
  for (uint32_t k : order) {
    listing.push_back(
        {std::string(NameOf(directory, directory.entries[k])), directory.entries[k].type});
  }
  std::vector<std::string> shown = DosShortNames(listing);
  directory.dos_index.clear();
  directory.dos_index.reserve(shown.size());
  for (uint32_t k = 0; k < shown.size(); ++k)
    directory.dos_index.push_back({std::move(shown[k]), order[k], k});
  // By name, and among equal names the first in the host's order.
  std::sort(directory.dos_index.begin(), directory.dos_index.end(),
            [](const DosName& a, const DosName& b) {
              return a.shown != b.shown ? a.shown < b.shown : a.listed < b.listed;
            });
  directory.dos_indexed = true;
}

}  // namespace cord
