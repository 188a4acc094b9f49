// SPDX-License-Identifier: MIT
// The files a program trusts before it reads anything, and whose they must
// be: what they say steers every write of a run, root's too.
//
// The anchors are the start directory and every directory above it, the
// drive map folder `dosdevices` in it and the map's entries (the links
// themselves), and the settings and drive table files of the start
// directory (any spelling DOS would find). Each must belong to root or to
// the running user, and be writable by neither its group nor others, as
// ssh's StrictModes wants of a user's keys; a directory with the sticky bit
// that root owns (as /tmp) may be writable by all, since nobody may rename
// or remove another's names in it. A link's own permission bits mean
// nothing: only its owner counts. Where a map entry leads stays trusted (the
// walk there follows the link rule); a map folder that is a link is judged
// where it leads too. An anchor that does not exist is judged by its
// directory, which the editor makes it in.
//
// The directories above the start directory are judged by path from the
// root down: once a directory is known to be changeable by root or the user
// alone, nobody else can put another one in the place of a name in it, so
// the next lstat by path asks what a handle would. The start directory and
// the map folder are each opened and listed once; what was read is handed
// to the drives (DosDrives::Open), which list neither again.
#pragma once

#include <string>
#include <vector>

#include "platform/host_fs.h"

namespace cord {

// What the check read: the start directory and the map folder, each open
// (read to its end) with its names. Closes what nobody took.
struct AnchorReading {
  AnchorReading() = default;
  ~AnchorReading();
  AnchorReading(const AnchorReading&) = delete;
  AnchorReading& operator=(const AnchorReading&) = delete;

  HostFs* fs = nullptr;  // where the descriptors are open
  int start_fd = -1;     // the start directory, opened with no link on the way; -1 none
  std::vector<DirEntry> start_names;
  // The start directory as lstat showed it when judged (`start_known`).
  bool start_known = false;
  FileInfo start_info;
  int map_fd = -1;  // `dosdevices` where it leads, or -errno (-ENOENT: there is none)
  std::vector<DirEntry> map_names;  // its entries a: to z:
};

// Nothing when every anchor of `start` (the start directory's absolute
// path, as getcwd gives it) may be trusted; else the one line that names the
// first one that may not, its owner and mode, and the fix. `reading`, when
// given (empty), receives what the check opened and listed.
std::string UntrustedAnchor(HostFs& fs, const std::string& start, AnchorReading* reading = nullptr);

}  // namespace cord
