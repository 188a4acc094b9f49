// SPDX-License-Identifier: MIT
// The bytes of a record file beyond the records a program rewrites (a longer
// settings file, catalogue records past the 40th), carried over into its new
// file piece by piece, so that memory stays the same whatever their size.
#pragma once

#include <cstdint>
#include <string_view>

#include "dos/dos_drives.h"
#include "dos/input_file.h"
#include "dos/probed_file.h"
#include "dos/record_file.h"
#include "dos/replacement_file.h"

namespace cord {

// Writes the bytes of the file `dos_name` from offset `from` to its end (its
// length when opened) to `file`; nothing when it is absent or no longer.
void CopyTail(DosDrives& drives, std::string_view dos_name, uint64_t from, ReplacementFile& file);

}  // namespace cord
