// SPDX-License-Identifier: MIT
// The drive map of the directory a program was started in, as both programs
// open it before anything else, with the one line a sysop sees when it fails.
#pragma once

#include <optional>

#include "base/console.h"
#include "dos/dos_drives.h"

namespace cord {

// The drives of the current directory; nothing, after writing one line on the
// console saying why, when a file or directory the run trusts may be changed
// by another user (trust_anchor.h), or the directory lies outside drive C: or
// cannot be read.
std::optional<DosDrives> OpenStartDirectory(HostFs& fs, Console& console);

}  // namespace cord
