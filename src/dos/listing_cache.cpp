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
#include "base/text_rules.h"
#include "dos/directory_handles.h"
#include "dos/dos_short_names.h"
#include "dos/host_errors.h"
#include "dos/host_paths.h"

namespace cord {
using namespace host_paths;
namespace {

// What IndexDosNames found of an entry (Entry::dos).
constexpr unsigned char kTwin = 1;        // not the first of its names alike but for case
constexpr unsigned char kShownOther = 2;  // not shown as its name upper-cased

// Each byte as a name is hashed: upper-cased, and whether it is a dot or a
// blank (what IsCutName asks of a name), as a table.
struct NameBytes {
  unsigned char upper[256] = {};
  unsigned char dot_or_blank[256] = {};
  constexpr NameBytes() {
    for (int c = 0; c < 256; ++c) upper[c] = static_cast<unsigned char>(c);
    for (int c = 'a'; c <= 'z'; ++c) upper[c] = static_cast<unsigned char>(c - 'a' + 'A');
    dot_or_blank[static_cast<unsigned char>('.')] = 1;
    dot_or_blank[static_cast<unsigned char>(' ')] = 1;
  }
};
constexpr NameBytes kNameBytes;

// The FNV-1a hash of a byte upper-cased, after `hash`.
uint32_t FoldInto(uint32_t hash, char c) {
  return (hash ^ kNameBytes.upper[static_cast<unsigned char>(c)]) * 16777619u;
}
constexpr uint32_t kFoldedStart = 2166136261u;

// A hash of a name upper-cased (FNV-1a).
uint32_t FoldedHash(std::string_view name) {
  uint32_t hash = kFoldedStart;
  for (char c : name) hash = FoldInto(hash, c);
  return hash;
}

// A hash table's key for entry `k` of a listing: 1 + its place in the low
// bits (a listing holds at most HostFs::kMostListed names), the high bits of
// the name's hash above them, so that a slot of another name is passed over
// mostly without reading that name.
constexpr int kPlaceBits = 17;
static_assert(HostFs::kMostListed < (1u << kPlaceBits));
constexpr uint32_t kPlaceMask = (1u << kPlaceBits) - 1;
uint32_t Key(uint32_t hash, uint32_t k) { return (hash & ~kPlaceMask) | (k + 1); }
bool SameTag(uint32_t key, uint32_t hash) { return ((key ^ hash) & ~kPlaceMask) == 0; }
uint32_t Place(uint32_t key) { return (key & kPlaceMask) - 1; }

// The slots of a hash table for `count` keys: a power of two, two thirds
// free at least, so that a miss, the common probe, passes over few slots.
std::size_t TableSize(std::size_t count) {
  std::size_t size = 8;
  while (size < 3 * count) size *= 2;
  return size;
}

// The name DOS shows of a slot of the DOS names' table.
std::string_view ShownName(const std::string& names, const ListingCache::DosName& name) {
  return std::string_view(names).substr(name.shown + 1,
                                        static_cast<unsigned char>(names[name.shown]));
}

}  // namespace

ListingCache::Typed::Typed(std::string_view typed) : name(typed) {
  // FoldedHash, and the blanks and dots IsCutName asks for, in the one pass.
  uint32_t folded = kFoldedStart;
  std::size_t dot = std::string_view::npos;
  bool plain = true;  // no blank, no second dot
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const char c = typed[i];
    folded = FoldInto(folded, c);
    if (kNameBytes.dot_or_blank[static_cast<unsigned char>(c)] == 0) continue;
    if (c == ' ' || dot != std::string_view::npos) plain = false;
    if (c == '.') dot = i;
  }
  hash = folded;
  cut_already = plain && IsCutShape(typed.size(), dot);
  base = dot == std::string_view::npos ? typed.size() : dot;
}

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

ListingCache::Directory* ListingCache::FindBelow(Directory* above, std::string_view path,
                                                 std::string_view name) {
  if (above == nullptr) return Find(path);
  // Kept in `above` while both live: a Directory goes only with all of them
  // (Forget).
  if (above->below != nullptr && above->below_name == name) return above->below;
  Directory* found = Find(path);
  if (found != nullptr) {
    above->below_name.assign(name);
    above->below = found;
  }
  return found;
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
  Directory& directory = Note(path);
  ListInto(held, path, directory);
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
  if (fd < 0) {
    StoreListing({}, directory);
    directory.unread = true;  // its names are asked as spelled
    return;
  }
  ListInto(fd, path, directory);
  // Kept as the directory's handle: the names just listed are judged
  // through it.
  handles_.Keep(path, fd);
}

void ListingCache::ListInto(int fd, std::string_view path, Directory& directory) {
  // Each name kept as it is read, the first HostFs::kMostListed of them.
  BeginListing(directory);
  std::size_t seen = 0;
  fs_->ListDirectoryNames(fd, [&](std::string_view name, unsigned char type) {
    if (++seen <= HostFs::kMostListed) AddName(directory, name, type);
  });
  if (seen > HostFs::kMostListed) NoteCut(path);
  EndListing(directory);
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
  BeginListing(directory);
  for (const DirEntry& entry : listing) AddName(directory, entry.name, entry.type);
  EndListing(directory);
}

void ListingCache::BeginListing(Directory& directory) {
  directory.names.clear();
  directory.entries.clear();
  directory.heads.clear();
  directory.dos_names.clear();
  directory.dos_index.clear();
  directory.dos_indexed = false;
  directory.listed = false;
  directory.unread = false;
}

void ListingCache::AddName(Directory& directory, std::string_view name, unsigned char type) {
  if (name.size() > UINT16_MAX) return;  // longer than any host's names
  directory.entries.push_back(Entry{static_cast<uint32_t>(directory.names.size()),
                                    static_cast<uint16_t>(name.size()), type, 0});
  directory.names += name;
}

void ListingCache::EndListing(Directory& directory) {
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
  NoteCut(path);
}

void ListingCache::NoteCut(std::string_view path) {
  if (std::find(cut_folders_.begin(), cut_folders_.end(), path) == cut_folders_.end())
    cut_folders_.emplace_back(path);
}

const ListingCache::Directory* ListingCache::JudgedFolder(std::string_view path) {
  Directory& folder = Note(path);
  if (folder.judged) return &folder;
  const int handle = handles_.Of(path);
  FileInfo info;
  if (handle < 0 || fs_->FileStat(handle, &info) != 0) return nullptr;
  KeepJudged(path, info);
  return &folder;
}

void ListingCache::KeepJudged(std::string_view path, const FileInfo& info) {
  Directory& folder = Note(path);
  folder.judged = true;
  folder.owner = info.owner;
  folder.mode = info.mode & 07777;
  folder.identified = true;
  folder.device = info.device;
  folder.inode = info.inode;
}

std::string_view ListingCache::NameOf(const Directory& directory, const Entry& entry) {
  return std::string_view(directory.names).substr(entry.offset, entry.length);
}

ListingCache::Entry* ListingCache::Match(Directory& directory, const Typed& wanted) {
  Entry* const first = FindFolded(directory, wanted.name, wanted.hash);
  if (first == nullptr) return nullptr;
  const Entry* const end = directory.entries.data() + directory.entries.size();
  for (Entry* it = first; it != end && CompareFolded(NameOf(directory, *it), wanted.name) == 0;
       ++it) {
    if (NameOf(directory, *it) == wanted.name) return it;
  }
  return first;  // the first in byte order
}

ListingCache::Entry* ListingCache::FindFolded(Directory& directory, std::string_view name) {
  return FindFolded(directory, name, FoldedHash(name));
}

ListingCache::Entry* ListingCache::FindFolded(Directory& directory, std::string_view name,
                                              uint32_t hash) {
  std::vector<uint32_t>& heads = directory.heads;
  const std::vector<Entry>& entries = directory.entries;
  if (heads.empty()) {
    // The first of each run of names alike but for case, by its hash.
    heads.assign(TableSize(entries.size()), 0);
    for (uint32_t k = 0; k < entries.size(); ++k) {
      const std::string_view here = NameOf(directory, entries[k]);
      if (k > 0 && CompareFolded(NameOf(directory, entries[k - 1]), here) == 0) continue;
      const uint32_t hash = FoldedHash(here);
      std::size_t slot = hash & (heads.size() - 1);
      while (heads[slot] != 0) slot = (slot + 1) & (heads.size() - 1);
      heads[slot] = Key(hash, k);
    }
  }
  for (std::size_t slot = hash & (heads.size() - 1); heads[slot] != 0;
       slot = (slot + 1) & (heads.size() - 1)) {
    if (!SameTag(heads[slot], hash)) continue;
    Entry& head = directory.entries[Place(heads[slot])];
    if (CompareFolded(NameOf(directory, head), name) == 0) return &head;
  }
  return nullptr;
}

ListingCache::Entry* ListingCache::FindShown(Directory& directory, std::string_view shown) {
  return FindShown(directory, shown, FoldedHash(shown));
}

ListingCache::Entry* ListingCache::FindShown(Directory& directory, std::string_view shown,
                                             uint32_t hash) {
  // The names kept are upper case: alike but for case is the same as equal
  // to `shown` upper-cased.
  const std::vector<DosName>& index = directory.dos_index;
  if (index.empty()) return nullptr;
  for (std::size_t slot = hash & (index.size() - 1); index[slot].key != 0;
       slot = (slot + 1) & (index.size() - 1)) {
    if (SameTag(index[slot].key, hash) &&
        CompareFolded(ShownName(directory.dos_names, index[slot]), shown) == 0)
      return &directory.entries[Place(index[slot].key)];
  }
  return nullptr;
}

ListingCache::Entry* ListingCache::MatchDosForm(Directory& directory, const Typed& typed,
                                                bool* nul) {
  // Match has tried the whole host name; what is left is a device name or
  // the name DOS shows for an entry (dos_short_names.h). Most probes of a
  // disc miss here, so the names DOS shows other than as the host's names
  // upper-cased are worked out once a listing, and a miss costs one lookup,
  // two where the typed name is no 8.3 name.
  const bool cut_already = typed.cut_already;
  // A device's name is 3 or 4 bytes before the dot, once blanks are dropped.
  DosNameMatch::Kind device = DosNameMatch::kMissing;
  if (!cut_already || typed.base == 3 || typed.base == 4) device = DosDeviceName(typed.name);
  *nul = device == DosNameMatch::kNul;
  if (device != DosNameMatch::kMissing) return nullptr;
  if (cut_already) {
    // A name DOS takes as it is typed, but for case: found by its own hash,
    // and if not shown so, not there (Match found no entry of that name).
    if (!directory.dos_indexed) IndexDosNames(directory);
    return FindShown(directory, typed.name, typed.hash);
  }
  char cut[kMostCutBytes];
  const std::string_view wanted(cut, CutDosName(typed.name, cut));
  if (wanted.empty()) return nullptr;
  if (!directory.dos_indexed) IndexDosNames(directory);
  if (Entry* shown = FindShown(directory, wanted)) return shown;
  // Else the entry shown as its own name upper-cased: the one of its run
  // that IndexDosNames found shown so.
  const Entry* const end = directory.entries.data() + directory.entries.size();
  for (Entry* it = FindFolded(directory, wanted);
       it != nullptr && it != end && CompareFolded(NameOf(directory, *it), wanted) == 0; ++it) {
    if ((it->dos & kShownOther) == 0) return it;
  }
  return nullptr;
}

std::vector<uint32_t> ListingCache::DosNamesNeeded(Directory& directory) {
  // The entries DOS may show by another name than their own upper-cased, or
  // whose own name another's alias can take: no 8.3 name as they are, a
  // '~' in it, all but the first in the host's order of a run of names alike
  // but for case (the first shows that name), and the run whose name one
  // with a trailing dot shows.
  std::vector<Entry>& entries = directory.entries;
  auto name = [&](uint32_t k) { return NameOf(directory, entries[k]); };
  std::vector<uint32_t> needed;
  uint32_t end = 0;
  for (uint32_t begin = 0; begin < entries.size(); begin = end) {
    uint32_t first = begin;
    for (end = begin + 1; end < entries.size() && CompareFolded(name(begin), name(end)) == 0; ++end)
      if (entries[end].offset < entries[first].offset) first = end;
    for (uint32_t k = begin; k < end; ++k) {
      entries[k].dos = k == first ? 0 : kTwin;
      if (k != first || !ShowsAsUpperCase(name(k)) || name(k).find('~') != std::string_view::npos)
        needed.push_back(k);
    }
  }
  for (std::size_t i = 0, n = needed.size(); i < n; ++i) {
    const std::string_view dotted = name(needed[i]);
    if (dotted.size() < 2 || dotted.back() != '.') continue;
    const std::string_view shown = dotted.substr(0, dotted.size() - 1);
    Entry* it = FindFolded(directory, shown);
    for (; it != nullptr && it != entries.data() + entries.size() &&
           CompareFolded(NameOf(directory, *it), shown) == 0;
         ++it)
      needed.push_back(static_cast<uint32_t>(it - entries.data()));
  }
  // In the host's order, as the aliases' numbers follow it.
  std::sort(needed.begin(), needed.end(),
            [&](uint32_t a, uint32_t b) { return entries[a].offset < entries[b].offset; });
  needed.erase(std::unique(needed.begin(), needed.end()), needed.end());
  return needed;
}

void ListingCache::IndexDosNames(Directory& directory) {
  // Only the entries that need it are worked out; every other entry shows
  // its own name upper-cased, which no entry before it shows.
  const std::vector<uint32_t> needed = DosNamesNeeded(directory);
  directory.dos_names.clear();
  directory.dos_index.assign(TableSize(needed.size()), DosName{});
  DosAliasNumbers numbers;
  std::string twin;  // the entry at hand upper-cased, shown before it
  const DosNameTaken taken = [&](std::string_view shown) {
    return (!twin.empty() && shown == twin) || FindShown(directory, shown) != nullptr;
  };
  for (uint32_t k : needed) {
    Entry& entry = directory.entries[k];
    const std::string_view name = NameOf(directory, entry);
    twin = (entry.dos & kTwin) != 0 ? UpperCase(name) : std::string();
    const std::string shown = DosShortName(name, taken, numbers);
    // `shown` is upper case: alike but for case is the same as upper-cased.
    if (shown.size() != name.size() || CompareFolded(shown, name) != 0) entry.dos |= kShownOther;
    if (shown.empty()) continue;
    const uint32_t hash = FoldedHash(shown);
    std::size_t slot = hash & (directory.dos_index.size() - 1);
    while (directory.dos_index[slot].key != 0) slot = (slot + 1) & (directory.dos_index.size() - 1);
    directory.dos_index[slot] =
        DosName{static_cast<uint32_t>(directory.dos_names.size()), Key(hash, k)};
    directory.dos_names += static_cast<char>(shown.size());
    directory.dos_names += shown;
  }
  directory.dos_indexed = true;
}

}  // namespace cord
