// SPDX-License-Identifier: MIT
// The checking run's look for mistakes a real run would publish without a
// failure: template bytes that reach the callers raw, drives and directories
// that lead nowhere, catalogue entries whose group the group file lacks.
#pragma once

#include <string>
#include <vector>

#include "base/console.h"
#include "dos/dos_drives.h"

namespace cord {

// One line for each mistake found on the board of the start directory, with
// what to do about it: a placeholder for a drive that is not enabled, a 02h
// byte outside a placeholder, an enabled drive that is broken (its line,
// BrokenDriveLine: a map entry leading nowhere, a folder, image or device the
// user may not read, a file that holds no image, a FIFO), a ProBoard or text-files directory that
// does not exist, a catalogue entry whose group number FGROUPS.PB has no record for. Reads only; a
// file it cannot read is left to the run, which reports it.
std::vector<std::string> LintPublish(DosDrives& drives);

// Writes each line of LintPublish(drives) as a whole line; returns how many.
int WritePublishLints(DosDrives& drives, Console& console);

}  // namespace cord
