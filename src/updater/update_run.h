// One run of the status updater: from the start-up checks through the
// screens to the rewritten group file, in its fixed order of steps.
#pragma once

#include "base/console.h"
#include "platform/dos_drives.h"

namespace cord {

// The lines written when an input file is missing or the directories clash.
constexpr const char* kNoSettings = "ERROR: CORDVANE.CFG not found in current directory! Run CORDCFG!";
constexpr const char* kNoDriveTable = "ERROR: DRIVES.CFG not found in current directory! Run CORDCFG!";
constexpr const char* kNoCatalogue = "ERROR: DISCS.DAT not found in the Cordvane directory! Run CORDCFG!";
constexpr const char* kSameDirectories =
    "ERROR: Textfiles directory is the Cordvane directory! Run CORDCFG!";

// Runs the update. Failures and early ends unwind to the caller (RunToEnd),
// leaving the screens and the group file as they were.
void UpdateRun(DosDrives& drives, Console& console);

}  // namespace cord
