// SPDX-License-Identifier: MIT
// The drive map: drive letters A to Z mapped to host directories by a
// `dosdevices` folder, C:'s current directory, and DOS names parsed.
//
// The start directory may hold a folder `dosdevices` whose entries `a:` to
// `z:` (either case) are symbolic links to, or directories that are, the
// host directories serving as drive roots. A letter without an entry is a
// drive that does not exist (failure 68). C: is the current drive; its root
// is the `c:` entry, or the start directory itself when there is none, and
// its current directory is the start directory's place below that root.
// Every other drive's current directory is its root. Each entry is read
// once; the entries themselves are trusted, the way to what they name is
// not: a link on it is followed only as the link rule (link_rule.h) says.
//
// Path names: an optional letter and colon, "\" or "/" as separators, names
// relative to the drive's current directory, "." and ".." as DOS handles them
// (".." at a root stays there), so no name ever leads outside its drive's root.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dos/iso_image.h"
#include "dos/listing_cache.h"
#include "dos/trust_anchor.h"
#include "platform/host_fs.h"

namespace cord {

// The most parts a DOS path may have on the way to its absolute form.
constexpr std::size_t kMaxDosParts = 128;

// A DOS name parsed: its drive and the parts of its absolute form, views
// into the name or C:'s current directory; `failure` when it is no name
// (64: control characters, " + , ; < = > [ ] |, a misplaced colon, more than
// 129 characters once absolute) or its drive has no entry (68).
struct DosPath {
  int failure = 0;
  int drive = 0;
  std::size_t count = 0;
  // Part `k` (below `count`).
  std::string_view part(std::size_t k) const { return {parts[k].data, parts[k].size}; }
  // Adds a part (while `count` is below kMaxDosParts).
  void Add(std::string_view part) { parts[count++] = {part.data(), part.size()}; }
  // The DOS form of parts 0 to `n` - 1: "C:\DIR\FILE".
  std::string Prefix(std::size_t n) const;

 private:
  // Left as they are until added: a probe parses a name, and most probe
  // names have two or three parts.
  struct Part {
    const char* data;
    std::size_t size;
  };
  Part parts[kMaxDosParts];
};

// A drive root: the host directory as the map gives it, whether it is known
// to be canonical, and how it answered once asked.
struct DriveRoot {
  std::string path;        // empty when the letter is not mapped
  bool canonical = false;  // holds no link, no "." or ".."
  int error = 0;           // errno of a root that is missing or no directory
  // The root's entry in the listing cache (null when none), while
  // `generation` matches the cache's.
  ListingCache::Directory* directory = nullptr;
  uint64_t generation = 0;
  // A root that is no directory but an image file or a disc device: its
  // disc's folders as DOS sees them, read once (image_tried), or, when it
  // could not be read, why (image_note).
  bool image_tried = false;
  std::shared_ptr<const IsoTree> image;
  std::string image_note;
  // The link on the way to it the link rule did not follow, and why.
  std::string refusal;
};

class DriveMap {
 public:
  // Reads the map of `start_directory`. Nothing, with the line for the sysop
  // in `error`, when the start directory lies outside a mapped C: root.
  // `start_is_canonical` says the path holds no link and no "." or "..".
  // `reading`, when given, is what the trust check read of the map folder:
  // it is not opened or listed again.
  static std::optional<DriveMap> Read(HostFs& fs, const std::string& start_directory,
                                      std::string* error, bool start_is_canonical,
                                      const AnchorReading* reading = nullptr);

  // Splits and checks a DOS name.
  DosPath Parse(std::string_view dos_name) const;
  // Drive `drive`'s root (1 for A to 26 for Z; 0 and others are never mapped).
  DriveRoot& root(int drive) { return roots_[drive]; }
  const DriveRoot& root(int drive) const { return roots_[drive]; }
  // What the drive is, for the sysop (DosDrives::DriveKind).
  std::string Kind(int drive) const;
  // Makes drive `drive`'s root canonical (reading its links, each judged by
  // the link rule); true when it changed.
  bool MakeCanonical(int drive);
  // The start directory and the directories above it on C:, which exist.
  const std::vector<std::string>& start_chain() const { return start_chain_; }

 private:
  explicit DriveMap(HostFs& fs) : fs_(&fs) {}
  bool ReadEntries(const std::string& map_folder, const AnchorReading* reading, std::string* error);
  bool SettleDriveC(const std::string& start, const std::string& start_directory,
                    std::string* error);
  // Makes `root` lead nowhere, for the link on its way `refusal` names.
  static void Refuse(DriveRoot& root, std::string refusal);

  HostFs* fs_;
  std::array<DriveRoot, 27> roots_;       // index 1-26 (kDriveCount)
  std::vector<std::string> c_cwd_;        // components of C:'s current directory
  std::vector<std::string> start_chain_;  // the start directory and its parents below C:'s root
  std::set<std::string> canonical_;       // canonical host paths that are no links
};

}  // namespace cord
