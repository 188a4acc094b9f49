// SPDX-License-Identifier: MIT
// What the run knows of host directories and files: listings kept for the
// run, matched case-insensitively and by the names DOS shows.
#include "dos/listing_cache.h"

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
#include "dos/dos_short_names.h"
#include "dos/host_errors.h"
#include "dos/host_paths.h"

namespace cord {
using namespace host_paths;

void ListingCache::Forget(const std::vector<std::string>& known) {
  directories_.clear();
  ++generation_;
  files_.clear();
  for (const std::string& directory : known) Note(directory);
}

ListingCache::Directory* ListingCache::Find(std::string_view path) {
  auto known = directories_.find(path);
  return known == directories_.end() ? nullptr : &known->second;
}

ListingCache::Directory& ListingCache::Note(std::string_view path) {
  auto known = directories_.find(path);
  if (known == directories_.end()) {
    known = directories_.emplace(std::string(path), Directory{}).first;
    ++generation_;  // a root's directory looked up before may be this one
  }
  return known->second;
}

ListingCache::Directory* ListingCache::ListHeld(std::string_view path) {
  // The handle held already, where nothing has listed it yet: no call more.
  const int held = handles_.TakeUnlisted(path);
  if (held < 0) return nullptr;
  std::vector<DirEntry> listing;
  fs_->ListDirectory(held, &listing);
  CutListing(path, listing);
  Directory& directory = Note(path);
  StoreListing(listing, directory);
  return &directory;
}

int ListingCache::List(const std::string& path, Directory** directory) {
  if ((*directory = ListHeld(path)) != nullptr) return 0;
  const int fd = fs_->OpenNoLinks(path, kListFlags);
  if (fd == -ENOENT || fd == -ENOTDIR || fd == -ELOOP) return -fd;
  // A directory that cannot be listed offers no other spellings.
  *directory = &Note(path);
  ReadListing(fd, path, **directory);
  return 0;
}

void ListingCache::ReadListing(int fd, std::string_view path, Directory& directory) {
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

int ListingCache::StatIn(std::string_view path, FileInfo* info) {
  const int dir = handles_.Of(ParentPath(path));
  if (dir < 0) return dir;
  return fs_->StatAt(dir, std::string(LastName(path)), info);
}

int ListingCache::ReadLinkIn(std::string_view path, std::string* target) {
  const int dir = handles_.Of(ParentPath(path));
  if (dir < 0) return dir;
  return fs_->ReadLinkAt(dir, std::string(LastName(path)), target);
}

void ListingCache::StoreListing(const std::vector<DirEntry>& listing, Directory& directory) {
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

void ListingCache::NoteFile(std::string_view path, const FileInfo* info) {
  auto known = files_.find(path);
  if (known == files_.end()) known = files_.emplace(std::string(path), FileFacts{}).first;
  if (info != nullptr) known->second.info = *info;
}

void ListingCache::NoteWritable(std::string_view path) {
  if (auto known = files_.find(path); known != files_.end()) known->second.writable = true;
}

const ListingCache::FileFacts* ListingCache::File(std::string_view path) const {
  auto known = files_.find(path);
  return known == files_.end() ? nullptr : &known->second;
}

bool ListingCache::ListedNames(std::string_view path, std::string_view prefix,
                               std::vector<DirEntry>* names) const {
  auto known = directories_.find(path);
  if (known == directories_.end() || !known->second.listed) return false;
  const Directory& listed = known->second;
  for (const Entry& entry : listed.entries) {
    const std::string_view name = NameOf(listed, entry);
    if (name.substr(0, prefix.size()) == prefix)
      names->push_back(DirEntry{std::string(name), entry.type});
  }
  return true;
}

void ListingCache::KeepListing(std::string_view path, std::vector<DirEntry> entries) {
  CutListing(path, entries);
  StoreListing(entries, Note(path));
}

void ListingCache::CutListing(std::string_view path, std::vector<DirEntry>& listing) {
  if (listing.size() <= HostFs::kMostListed) return;
  listing.resize(HostFs::kMostListed);
  if (std::find(cut_folders_.begin(), cut_folders_.end(), path) == cut_folders_.end())
    cut_folders_.emplace_back(path);
}

const ListingCache::Directory* ListingCache::JudgedFolder(std::string_view path) {
  Directory& folder = Note(path);
  if (folder.judged) return &folder;
  const int handle = handles_.Of(path);
  FileInfo info;
  if (handle < 0 || fs_->FileStat(handle, &info) != 0) return nullptr;
  folder.judged = true;
  folder.owner = info.owner;
  folder.mode = info.mode & 07777;
  folder.identified = true;
  folder.device = info.device;
  folder.inode = info.inode;
  return &folder;
}

std::string_view ListingCache::NameOf(const Directory& directory, const Entry& entry) {
  return std::string_view(directory.names).substr(entry.offset, entry.length);
}

ListingCache::Entry* ListingCache::Match(Directory& directory, std::string_view wanted) {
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

ListingCache::Entry* ListingCache::MatchDosForm(Directory& directory, std::string_view typed,
                                                bool* nul) {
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

void ListingCache::IndexDosNames(Directory& directory) {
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
