// SPDX-License-Identifier: MIT
// `cordvane --list`: the names DOS shows in a folder of a drive, a line each,
// so that the sysop can choose a disc's unique file as DOS names it.
#pragma once

#include <string_view>

#include "base/console.h"
#include "dos/dos_drives.h"
#include "platform/host_fs.h"

namespace cord {

// Writes the names of the folder DOS path `dos_path` names, as DOS DIR lists
// them: a disc's volume label first ("Volume in drive D is SHAREWARE"), then
// a line a name, the name DOS shows (a folder's followed by "\") and, where
// it differs, the host's own name. A drive that is empty, missing or cannot
// be read, and a folder that is not there, get one line saying which.
// Returns 0 when the folder was listed, 1 otherwise. Reads only.
int WriteFolderListing(DosDrives& drives, Console& console, std::string_view dos_path);

// The same over the drives of the start directory (the current directory of
// `fs`): 1 when they cannot be opened (the console says why).
int RunFolderListing(HostFs& fs, Console& console, std::string_view dos_path);

}  // namespace cord
