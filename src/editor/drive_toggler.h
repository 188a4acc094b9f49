// SPDX-License-Identifier: MIT
// The drive letter toggler: the sysop switches drive letters on and off with
// single key presses while the coloured list is redrawn in place.
#pragma once

#include "base/console.h"
#include "base/key_source.h"
#include "records/drive_table.h"

namespace cord {

// Runs until Esc: a letter key (either case) turns a flag of -1 into 0 and
// any other value into -1, and redraws the list. Only the table in memory changes.
void ToggleDrives(Console& console, KeySource& keys, DriveTable& table);

}  // namespace cord
