// SPDX-License-Identifier: MIT
// What a run knows of host directories and files, kept for the run: the
// held directory handles, the listings, the DOS names of a listing, and
// what the host said of each regular file met.
//
// Paths are canonical host paths (no link, no "." or ".."), as the walk
// builds them. A listing is read once into one block of names, kept sorted
// by its upper-case names and found by their hash for case-insensitive
// matching; the names DOS shows for it are worked out only when a name first
// misses its spellings, and only for the entries DOS does not show as their
// own names upper-cased. Every name is asked of the host through the handle
// of its directory, held for the run.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dos/directory_handles.h"
#include "platform/host_fs.h"

namespace cord {

class ListingCache {
 public:
  // One name of a kept listing, a view into Directory::names, with its type
  // as the listing gave it (DT_UNKNOWN until asked where the host gave none).
  struct Entry {
    uint32_t offset = 0;
    uint16_t length = 0;  // no host name is longer than 255 bytes
    unsigned char type = 0;
    unsigned char dos = 0;  // what IndexDosNames found (listing_cache.cpp)
  };
  // A slot of the DOS names' table: the shown name's place in
  // Directory::dos_names (its length byte), and its key (listing_cache.cpp).
  struct DosName {
    uint32_t shown = 0;
    uint32_t key = 0;  // 0 in a free slot
  };
  // What is known of one host directory.
  struct Directory {
    bool listed = false;      // `entries` has been read
    bool unread = false;      // listed, but it could not be read: no names
    bool identified = false;  // `device` and `inode` are known
    dev_t device = 0;
    ino_t inode = 0;
    std::string names;           // every name, one after the other, in the host's order
    std::vector<Entry> entries;  // sorted by upper-case name, then byte order
    // A hash table of the names upper-cased: the key of the first of each
    // run of names alike but for case (listing_cache.cpp), 0 in a free slot;
    // made at the first lookup.
    std::vector<uint32_t> heads;
    // The names DOS shows for the entries it does not show as their own
    // names upper-cased (aliases, a trailing dot dropped) and for the few
    // that such a name could take, worked out when a name first misses its
    // spellings (IndexDosNames): each a length byte and the name in
    // `dos_names`, found through the hash table `dos_index`.
    bool dos_indexed = false;
    std::string dos_names;
    std::vector<DosName> dos_index;
    // The directory below this one that a walk last went into, by its name
    // here: most walks of a drive go through the same folders, and so find
    // it without a lookup of its path.
    std::string below_name;
    Directory* below = nullptr;
    // Who may change it, for the link rule: known once `judged`.
    bool judged = false;
    uid_t owner = 0;
    mode_t mode = 0;
  };
  // A name typed for a lookup in a listing, with its hash upper-cased and
  // whether DOS takes it as it is (IsCutName), worked out in one pass for
  // Match and MatchDosForm.
  struct Typed {
    explicit Typed(std::string_view typed);
    std::string_view name;
    uint32_t hash;
    bool cut_already;
    std::size_t base;  // bytes before its dot, when `cut_already`
  };
  // What is known of a regular file met (no link): what lstat or fstat said
  // of it when asked, and whether it was opened for writing.
  struct FileFacts {
    std::optional<FileInfo> info;
    bool writable = false;
  };

  explicit ListingCache(HostFs& fs) : fs_(&fs), handles_(fs) {}

  // The known directory at `path`, or null.
  Directory* Find(std::string_view path);
  // The same for `path`, the name `name` in the known directory `above`
  // (null when not known), found there without a lookup when a walk went
  // there last from `above`.
  Directory* FindBelow(Directory* above, std::string_view path, std::string_view name);
  // Marks `path` a directory that exists and holds no link.
  Directory& Note(std::string_view path);
  // Lists the directory at `path` (not listed yet) into `*directory`: 0, or
  // the errno of a directory that cannot be opened as one (ENOENT, ENOTDIR,
  // ELOOP); one that cannot be listed offers no names.
  int List(const std::string& path, Directory** directory);
  // Lists the directory at `path` through its handle, when one is held and
  // was never listed: the directory, or null.
  Directory* ListHeld(std::string_view path);
  // Lists the directory open on `fd`, at `path`, into `directory`; the
  // descriptor is then kept as the directory's handle.
  void ReadListing(int fd, std::string_view path, Directory& directory);
  // Keeps `entries`, the whole listing of `path` just read by a caller.
  void KeepListing(std::string_view path, std::vector<DirEntry> entries);
  // Takes `info` as what the folder `path` is (its device and inode) and
  // who may change it, as JudgedFolder would ask its handle.
  void KeepJudged(std::string_view path, const FileInfo& info);
  // The folders whose listings were cut at HostFs::kMostListed names, as
  // many as a FAT folder holds: `--check` names them.
  const std::vector<std::string>& cut_folders() const { return cut_folders_; }
  // The entries of the kept listing of `path` whose names begin with
  // `prefix`; false when no listing of it is kept.
  bool ListedNames(std::string_view path, std::string_view prefix,
                   std::vector<DirEntry>* names) const;
  // lstat and readlink of `path` through the handle of its directory: 0 or -errno.
  int StatIn(std::string_view path, FileInfo* info);
  int ReadLinkIn(std::string_view path, std::string* target);
  // The folder at `path` with who may change it (owner and mode), asked of
  // its handle once; null when it cannot be asked.
  const Directory* JudgedFolder(std::string_view path);

  // Notes `path` a regular file that holds no link, with what the host said
  // of it when `info` is given; NoteWritable that it was opened for writing.
  void NoteFile(std::string_view path, const FileInfo* info);
  void NoteWritable(std::string_view path);
  // What is known of the regular file at `path`, or null.
  const FileFacts* File(std::string_view path) const;

  // The name of an entry of `directory`.
  static std::string_view NameOf(const Directory& directory, const Entry& entry);
  // The entry `wanted` names in a listed directory: the exact spelling, else
  // the first case-insensitive match in byte order; null when none.
  static Entry* Match(Directory& directory, const Typed& wanted);
  static Entry* Match(Directory& directory, std::string_view wanted) {
    return Match(directory, Typed(wanted));
  }
  // The entry `typed` names among the names DOS shows for the directory (an
  // alias such as LONGFI~1.TXT, a name cut to 8.3), for a name Match did not
  // find; null when none, with `nul` set when it is the device NUL.
  static Entry* MatchDosForm(Directory& directory, const Typed& typed, bool* nul);
  static Entry* MatchDosForm(Directory& directory, std::string_view typed, bool* nul) {
    return MatchDosForm(directory, Typed(typed), nul);
  }

  // Forgets every listing, directory and file (the handles stay), but the
  // directories `known` to exist.
  void Forget(const std::vector<std::string>& known);
  // Counts changes that can make a kept pointer to a Directory stale.
  uint64_t generation() const { return generation_; }
  // Notes such a change made elsewhere (a drive root made canonical).
  void Changed() { ++generation_; }
  DirectoryHandles& handles() { return handles_; }

 private:
  static void StoreListing(const std::vector<DirEntry>& listing, Directory& directory);
  // A listing kept name by name: begun afresh, each name added in the
  // host's order, then sorted.
  static void BeginListing(Directory& directory);
  static void AddName(Directory& directory, std::string_view name, unsigned char type);
  static void EndListing(Directory& directory);
  // Lists the directory open on `fd`, at `path`, into `directory`, cut at
  // HostFs::kMostListed names.
  void ListInto(int fd, std::string_view path, Directory& directory);
  // Cuts `listing` of `path` to HostFs::kMostListed names, noting the folder.
  void CutListing(std::string_view path, std::vector<DirEntry>& listing);
  // Notes the folder at `path` one whose listing was cut.
  void NoteCut(std::string_view path);
  static void IndexDosNames(Directory& directory);
  // The entries IndexDosNames works out, in the host's order.
  static std::vector<uint32_t> DosNamesNeeded(Directory& directory);
  // The first entry of the run of names that are `name` but for case (whose
  // hash upper-cased is `hash`), or null.
  static Entry* FindFolded(Directory& directory, std::string_view name, uint32_t hash);
  static Entry* FindFolded(Directory& directory, std::string_view name);
  // The entry the DOS names' table shows as `shown` but for case (whose
  // hash upper-cased is `hash`), or null.
  static Entry* FindShown(Directory& directory, std::string_view shown, uint32_t hash);
  static Entry* FindShown(Directory& directory, std::string_view shown);

  HostFs* fs_;
  // Found by a hash of the whole path, looked up as a view: the paths of one
  // run share long beginnings, which a sorted map compares again at each level.
  struct PathHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view path) const {
      return std::hash<std::string_view>{}(path);
    }
  };
  std::unordered_map<std::string, Directory, PathHash, std::equal_to<>> directories_;
  std::unordered_map<std::string, FileFacts, PathHash, std::equal_to<>> files_;
  DirectoryHandles handles_;
  uint64_t generation_ = 1;
  std::vector<std::string> cut_folders_;
};

}  // namespace cord
