// SPDX-License-Identifier: MIT
// Drives that are a CD image or a disc device: the disc read once through
// the judged open, its folders then looked up without a call.
//
// A root that is no directory but a regular file or a block device is
// opened (never blocking) and given to ReadIsoImage; its tree is kept in the
// root (`image`), or why it could not be read (`image_note`: "no disc", "not
// a CD image", "disc cannot be read: ..."), and the drive is then empty. A
// name on a disc is matched whole (any case) or cut to 8.3; `DIR\NUL` is
// there when DIR is a folder.
#pragma once

#include <string>

#include "dos/directory_handles.h"
#include "dos/dos_walk.h"
#include "dos/drive_map.h"
#include "dos/iso_image.h"
#include "platform/host_fs.h"

namespace cord {

// Reads the disc at `root`'s canonical path through the handle of its folder
// (`handles`): true when its tree is now in `root.image`. `seen`: what an
// lstat of the root through that handle has just shown, not asked again.
bool ReadDisc(HostFs& fs, DirectoryHandles& handles, DriveRoot& root,
              const FileInfo* seen = nullptr);

// Looks up parsed `name` in `tree`, the disc at host path `root_path`:
// `path` gets the host form of what was found, `found` the answer. 0, or
// 76 for a folder on the way that is not there.
int LookUpOnDisc(const IsoTree& tree, const std::string& root_path, const DosPath& name,
                 std::string& path, WalkAnswer* found);

// True when the directory open on `handle` lies on a mounted CD (ISO 9660 or
// UDF) whose names DOS would show otherwise (long Joliet or Rock Ridge names).
bool ShowsHostNamesOfACd(HostFs& fs, int handle);

}  // namespace cord
