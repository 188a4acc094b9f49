// SPDX-License-Identifier: MIT
// One walk of a parsed DOS name from its drive's root to the host, step by
// step over an explicit walk state: each name asked through the handle of
// its directory or found in a kept listing, each link judged by the link rule.
//
// In a directory listed, a part is matched case-insensitively (the exact
// spelling first, else the first in byte order), then by the names DOS shows
// (an alias, a name cut to 8.3). In a directory not listed yet, an open or a
// lookup tries the rest of the name as spelled, in one call, and lists the
// directory only when that misses; a probe opens the directory of the rest as
// spelled and lists it at once, since most probes of a folder miss and its
// listing answers them all. A root that turns out to be an image file or a
// disc device is read once and walked from its tree without a call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dos/drive_map.h"
#include "dos/host_errors.h"
#include "dos/link_rule.h"
#include "dos/listing_cache.h"
#include "platform/host_fs.h"

namespace cord {

// What a walk found: the host path (links followed) is in the walk's path.
struct WalkAnswer {
  bool exists = false;
  unsigned char type = 0;          // DT_ type of what was found, 0 when unknown
  std::size_t directory_size = 0;  // the path's first bytes that name its directory
  bool asked = false;              // `info` is what the exact try asked of the name
  FileInfo info;
  int refused = -1;       // part whose link was not followed, -1 none
  std::string refusal;    // that link and why, for the sysop
  bool nul = false;       // the device NUL of an existing directory
  bool on_image = false;  // found on a drive that is a CD image or device
};

// What a walk is for, which says how it asks of a directory not listed yet.
enum class WalkFor {
  kResolve,  // a host path handed back: lstat part by part, the rest as spelled
  kOpen,     // an open that follows: the rest as spelled through its directory's handle
  kProbe,    // a presence probe: the rest's directory as spelled, listed at once
};

// What a walk works on: the run's map, listings and links, and the host
// path it builds (kept by the drives, so that a walk reuses its memory).
struct WalkPlaces {
  HostFs* fs;
  DriveMap* map;
  ListingCache* listings;
  LinkFollower* links;
  std::string* path;
};

class DriveWalk {
 public:
  // A walk of `name` for `access` and `purpose`, its answer in `found`, a
  // WalkAnswer fresh.
  DriveWalk(const WalkPlaces& places, const DosPath& name, Access access, WalkFor purpose,
            WalkAnswer* found);
  // Walks, again when the root turned out to hold a link or to be a disc:
  // 0 or the failure number; a link not followed is 0 with `refused` set.
  int Run();

 private:
  using Directory = ListingCache::Directory;
  using Entry = ListingCache::Entry;
  // One walk from the root: each step answers 0 or the failure number, and
  // sets `done_` when `found_` holds the answer, `restart_` when the walk
  // must start again.
  int Once();
  int ToRoot();
  int StepInListing(Directory& directory, bool asked_just_now);
  // `directory` is the one at the path, not listed, or null when not known.
  int StepBySpelling(Directory* directory);
  int AskAsSpelled(bool* asked);
  int TryRestAsSpelled();
  int ListAndLookAgain();
  // What the walk does with the entry now at the path (of `type`, owned by
  // `owner` with `links` names when known): follows a link, ends at the last
  // part, or goes on into a directory.
  int TakeEntry(unsigned char type, int64_t owner, uint64_t links, bool spelled);
  bool RootHadLink(int error);
  // True (and `restart_` set) when the root, which is no directory, is a CD
  // image or a disc device whose disc could be read.
  bool RootIsDisc();
  int OnImage();
  bool CanonicalRoot();

  WalkPlaces places_;
  HostFs* fs_;
  std::string& path_;
  const DosPath& name_;
  Access access_;
  bool opening_;  // an open or a probe: the rest asked through its directory's handle
  bool probing_;  // a probe: that directory listed at once
  WalkAnswer* found_;
  DriveRoot* root_;
  std::size_t part_ = 0;     // the part looked up now
  bool exact_worth_ = true;  // the rest as spelled (or its directory) is still to be tried
  bool known_ = false;       // `next_` is the directory at the path, found by the step before
  Directory* next_ = nullptr;
  // The directory the step before went down from into the path, and the
  // name it went into (the path's end); null when the path was made otherwise.
  Directory* above_ = nullptr;
  std::string_view below_;
  bool just_listed_ = false;  // the part's directory was listed after its spelling missed
  bool asked_here_ = false;   // the rest as spelled, the last part alone, missed
  // The length of the rest's directory as spelled when it could not be
  // opened (missing, or no directory): not opened again as the next part.
  std::size_t missing_rest_ = 0;
  bool done_ = false;
  bool restart_ = false;
};

}  // namespace cord
