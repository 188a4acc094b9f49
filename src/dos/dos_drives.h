// SPDX-License-Identifier: MIT
// The DOS drive layer: drive letters A to Z mapped to host directories by a
// `dosdevices` folder, and DOS path names resolved safely inside them.
//
// Drive map: the start directory may hold a folder `dosdevices` whose entries
// `a:` to `z:` (either case) are symbolic links to, or directories that are,
// the host directories serving as drive roots. A letter without an entry is a
// drive that does not exist (failure 68). C: is the current drive; its root is
// the `c:` entry, or the start directory itself when there is none, and its
// current directory is the start directory's place below that root. Every
// other drive's current directory is its root. Each entry is read once, when
// the drives are opened, and each root is checked once a run.
//
// Path names: an optional letter and colon, "\" or "/" as separators, names
// relative to the drive's current directory, "." and ".." as DOS handles them
// (".." at a root stays there), so no name ever leads outside its drive's root
// on the host. Each component is matched case-insensitively: among several
// matches the exact spelling wins, else the first in byte order. A created
// file gets the name as given.
//
// Lookups: a directory's listing, once read, is kept until a change made
// there is told (HeldDirectory::Changed; discs do not change during a run),
// and a name in a listed directory is looked up there: a probe of a name
// missing from it costs no system call. In a directory not listed yet a
// probe opens the directory of the rest of the path as spelled and lists it
// at once (most probes of a folder miss, and the listing answers them all);
// Resolve and OpenFile try the exact spelling of the rest first, in one
// call, and list a directory only when that misses. Resolve (creating and
// record files) still tries a last component missing from its listing in its
// exact spelling, for a name made since the listing. A directory that may be
// searched but not read has every name asked in its exact spelling.
//
// Links: the map's own entries are trusted; the way to what they name is
// not. Any other symbolic link met, on the way to a drive's root, a directory
// or the file itself, is followed as the link rule (link_rule.h) says: by
// who may change the folder it stands in; and a link on a drive other than
// C: (a CD, an image) only while it stays inside that drive's root. A link
// that is not followed reads as a missing name (53, or 76 for a directory on
// the way) and refuses any writing (75); a name asked as a link and read back
// as none changed meanwhile, and is not followed either. The answer of the
// lookup says which link and why: ResolvedName::refusal, Probe's `refusal`,
// the detail of the failure Resolve throws.
//
// Checks and uses on the same object: a resolved host path holds no link,
// each name on it is asked of the host through the handle of its directory
// (DirectoryHandles, opened with no link on the way), and a file is opened
// by the judged open (open_regular.h): its kind asked, only a regular file
// opened, and the descriptor checked to hold the file asked; so a link or
// special file planted after the check is never followed or read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/drive_map.h"
#include "dos/drive_state.h"
#include "dos/host_errors.h"
#include "dos/iso_image.h"
#include "dos/link_rule.h"
#include "dos/listing_cache.h"
#include "platform/host_fs.h"

namespace cord {

// A DOS name resolved to the host.
struct ResolvedName {
  std::string path;        // host path of the file (or directory) named, links followed
  std::string directory;   // host path of the directory that holds it
  std::string dos_path;    // the absolute DOS form, "C:\DIR\FILE"
  std::string name;        // the last part of `path`: the name in `directory`
  bool exists = false;     // the last component matched an existing entry
  unsigned char type = 0;  // its kind as the lookup found it (DT_REG, DT_DIR), when it exists
  // What the host said of the file (mode, owner, size) when the run last
  // asked it, if it did: the lookups' own lstat or fstat, kept for the run.
  std::optional<FileInfo> info;
  // The file was opened for writing in this run: the host let the effective
  // user write it.
  bool writable = false;
  // Why this lookup did not follow a link or open the file, for the sysop:
  // "C:\PB\TXT\CORDVANE.ASC is a link to /etc/shadow outside the drives,
  // owned by uid 1001: not followed". Empty when nothing was refused.
  std::string refusal;
};

class DosDrives;

// A host directory the drives hold, as a lookup named it
// (ResolvedName::directory): its handle, through which every call made there
// goes, and its kept listing, which a caller that lists or changes the
// directory through the handle keeps true. A value used at once: it points
// into the drives.
class HeldDirectory {
 public:
  // The descriptor, or -errno when it is gone or no longer reached without a link.
  int handle() const { return cache_->handles().Of(path_); }
  // The entries of its kept listing whose names begin with `prefix`; false
  // when the run holds no listing of it. So a caller that needs its names,
  // such as the removal of leftover files, lists it no second time.
  bool ListedNames(std::string_view prefix, std::vector<DirEntry>* names) const {
    return cache_->ListedNames(path_, prefix, names);
  }
  // Keeps `entries`, its whole listing just read, as if a lookup had read it.
  void KeepListing(std::vector<DirEntry> entries) {
    cache_->KeepListing(path_, std::move(entries));
  }
  // Notes that its file `name` was just opened for writing.
  void OpenedForWriting(std::string_view name);
  // Notes that a name was added to it (or that the sysop may have changed
  // folders while the program waited): every kept listing, file fact and
  // link judged is forgotten, since the same folder may be reached by
  // another path. The drive roots stay as checked.
  void Changed();

 private:
  friend class DosDrives;
  HeldDirectory(DosDrives& drives, std::string_view path);
  DosDrives* drives_;
  ListingCache* cache_;
  std::string path_;
};

// What the lookups found of the drives, for the sysop and the checks: read
// only, and asked of the host only where the lookups did not tell.
class DriveFacts {
 public:
  // What drive `drive` is, for the sysop: "directory", "CD image", "CD
  // device", or why its disc counts as absent ("no disc", "not a CD image",
  // "disc cannot be read: ...", "missing"), as the lookups found its root.
  std::string DriveKind(int drive) const;
  // Drive `drive` as a folder, an image or device read, an empty or a broken
  // drive (drive_state.h); asked of the host only where the lookups found
  // neither a listed folder nor a disc, or always with `fresh`.
  DriveState StateOf(int drive, bool fresh = false) const;
  // True when drive `drive` is a folder on a mounted CD whose root shows long
  // Joliet or Rock Ridge names, where DOS sees the disc's primary names.
  bool ShowsHostNamesOfACd(int drive) const;
  // The host root of a drive letter (1 for A to 26 for Z), if mapped.
  std::optional<std::string> Root(int drive) const;
  // The disc of drive `drive` once a lookup read it from its image or
  // device; null for a directory or a disc that could not be read.
  const IsoTree* DiscTree(int drive) const;
  // The host folders whose listing held more than HostFs::kMostListed names,
  // of which only the first that many are looked at (`--check` says so).
  const std::vector<std::string>& cut_folders() const;

 private:
  friend class DosDrives;
  explicit DriveFacts(DosDrives& drives) : drives_(&drives) {}
  DosDrives* drives_;
};

// The drives of one run, the façade over the parts that hold what a run
// learns of the host: the map (drive_map.h), the kept listings and handles
// (listing_cache.h), the links judged (link_rule.h), each walk (dos_walk.h)
// and the discs (disc_drive.h). It resolves, probes and opens; what it
// found is read through facts(), a held directory through Directory().
class DosDrives {
 public:
  // Reads the drive map of `start_directory` (a host directory). Returns
  // nothing and sets `error` to one line for the sysop when the start directory
  // lies outside a mapped C: root. `start_is_canonical` says the path holds no
  // link and no "." or ".." (the kernel's answer to getcwd), which saves
  // checking each of its parts. Every host call goes to `fs`, which must
  // outlive the drives. `reading`, what the trust check read of the start
  // directory and the map folder (trust_anchor.h), saves reading them again:
  // its handles are taken.
  static std::optional<DosDrives> Open(HostFs& fs, const std::string& start_directory,
                                       std::string* error, bool start_is_canonical = false,
                                       AnchorReading* reading = nullptr);

  // The host file system the drives lie on.
  HostFs& fs() const { return *fs_; }

  // Resolves a DOS name. Failures: 64 for a refused name (control characters,
  // " + , ; < = > [ ] |, a colon other than the one after the letter, more than
  // 129 characters once made absolute), 68 for a letter without an entry, 76
  // for a directory component that is missing or no directory (with the
  // refusal as detail when it is a link not followed), 53 (reading) or 71
  // (writing) for a drive whose root is missing or has no medium, 75 for
  // writing through a link that is not followed (with the refusal as detail).
  // A missing last component is no failure: `exists` is false and `path` ends
  // in the name as given (or where a followed dangling link leads), and
  // `refusal` says why when it is a link not followed.
  ResolvedName Resolve(std::string_view dos_name, Access access);

  // Resolves the name of a file about to be replaced: as Resolve for writing,
  // every link on the way and the file's own followed only as the link policy
  // allows, and failure 75 for an existing target that is no regular file.
  // `path` is the file to rename the new one over, `directory` where the new
  // one is to be made; `info` is known for an existing target (its mode and
  // owner go to the new file).
  ResolvedName ResolveForReplacing(std::string_view dos_name);

  // Opens an existing file with open(2) `flags`, as Resolve for reading and
  // then open would, without throwing: the descriptor, or -1 with `failure`
  // set (Resolve's failures, 53 for a missing last component, or what the
  // open met). A file spelled as on the host costs that one call; a name in
  // a listed directory only its open. A directory is refused (75), as DOS
  // refuses it. `host`, when given, receives the name resolved with what the
  // run knows of the file (its size; `writable` when `flags` write), or on a
  // failure only its `refusal`. The file is opened by the judged open through
  // its directory's handle (open_regular.h), another program's lease waited
  // out for the bounded time unless `probe` (which never waits): a FIFO,
  // socket or device is 75 (53 with `probe`), a file swapped meanwhile 75, a
  // lease 70, with `refusal` saying what it is.
  int OpenFile(std::string_view dos_name, int flags, int* failure, ResolvedName* host = nullptr,
               bool probe = false);

  // The presence probe: 0 when the file is there to be read, else the
  // failure OpenFile with `probe` would give, and `refusal`, when given,
  // says which link or file was refused and why (empty when none). The
  // first probe in a folder opens its handle and lists it; a name found in a
  // kept listing costs one lstat through its directory's handle, a missing
  // one nothing; nothing is opened but a handle, and a file only where its
  // permission bits say no.
  int Probe(std::string_view dos_name, std::string* refusal = nullptr);

  // The host directory that a directory prefix such as "C:\CV\" (or the empty
  // prefix, the current directory) leads to, or nothing when it leads nowhere.
  std::optional<std::string> HostDirectory(std::string_view dos_prefix);

  // True when two directory prefixes lead to the same host directory: the
  // same host path, or the same device and inode (a bind mount). Only what
  // the lookups did not tell is asked of the host.
  bool SameDirectory(std::string_view dos_prefix_a, std::string_view dos_prefix_b);

  // The directory at host path `directory`, as a lookup named it
  // (ResolvedName::directory, or HostDirectory's answer), held for the run.
  HeldDirectory Directory(std::string_view directory) { return HeldDirectory(*this, directory); }

  // What the lookups found of the drives.
  DriveFacts facts() { return DriveFacts(*this); }

  // For a program that ends with the run: the directory handles are left
  // open for the kernel to close at the exit, which saves a call each.
  void LeaveHandlesToExit() { listings_.handles().LeaveToExit(); }

 private:
  friend class HeldDirectory;
  friend class DriveFacts;
  DosDrives(HostFs& fs, DriveMap map);
  HostFs* fs_;
  DriveMap map_;
  ListingCache listings_;
  LinkFollower links_;

  // The host path being walked, kept so that a lookup reuses its memory.
  std::string path_;
};

}  // namespace cord
