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
#pragma once

#include <string>

#include "platform/host_fs.h"

namespace cord {

// Nothing when every anchor of `start` (the start directory's absolute
// path, as getcwd gives it) may be trusted; else the one line that names the
// first one that may not, its owner and mode, and the fix.
std::string UntrustedAnchor(HostFs& fs, const std::string& start);

}  // namespace cord
