// SPDX-License-Identifier: MIT
// A drive whose map entry leads to a CUE sheet or a BIN file: the disc read
// from the sheet's first data track (cue_sheet.h) or from the BIN's raw
// sectors, as DOSBox's `imgmount d disc.cue -t iso` shows it.
#pragma once

#include <optional>
#include <string>

#include "dos/iso_image.h"
#include "platform/host_fs.h"

namespace cord {

// Reads the disc of the regular file on `fd` (open for reading; `info` its
// fstat) at `entry`, the drive's root as it was opened (its last name no
// link), when that name ends in .cue or .bin (any case): a sheet's BIN is
// looked up relative to the folder of `entry`, through that folder's handle, and
// opened only once seen to be a regular file; a BIN without its sheet is
// read as raw sectors when its first sector starts with a sync pattern.
// Nothing when the file is read as an ISO image instead. A sheet that cannot
// be used comes back as kNotAnImage with a reason naming the sheet's line.
std::optional<IsoImage> ReadCueOrBinImage(HostFs& fs, const std::string& entry, int fd,
                                          const FileInfo& info);

}  // namespace cord
