// SPDX-License-Identifier: MIT
// The checking run's look at every file a run reads or writes for what stops
// a run one file at a time: a file the user may not read or write. All are
// told at once, each with whose it is and the fix.
#pragma once

#include <string>
#include <vector>

#include "base/console.h"
#include "dos/dos_drives.h"

namespace cord {

// One line for each file of the board of the start directory that a run
// would be refused (75, or 70 for a read-only medium): the inputs it reads
// (CORDVANE.CFG, DRIVES.CFG, the catalogue, both templates, FGROUPS.PB) and
// the outputs it writes (both screens, FGROUPS.PB), each as the failure's
// detail would name it (DescribeFailure). Only the first two when the
// settings cannot be read. Reads and writes nothing.
std::vector<std::string> LintPermissions(DosDrives& drives);

// Writes each line of LintPermissions(drives) as a whole line; returns how many.
int WritePermissionLints(DosDrives& drives, Console& console);

}  // namespace cord
