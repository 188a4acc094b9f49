// SPDX-License-Identifier: MIT
// The checking run's explanation of a drive that holds a disc no catalogue
// entry recognises: the disc's volume label, and the entries that nearly
// match it (their unique file's folder there but not the file, or the file
// there under another spelling). A few lines a drive, never the catalogue.
#pragma once

#include <string>
#include <vector>

#include "base/console.h"
#include "dos/dos_drives.h"
#include "records/catalogue.h"
#include "updater/update_run.h"

namespace cord {

// The most near misses told for one drive.
constexpr std::size_t kMostNearMisses = 3;

// The lines explaining drive `letter`, which holds a disc (a folder with
// names, an image, a device) that no entry of `catalogue` recognises.
std::vector<std::string> ExplainUnrecognizedDisc(DosDrives& drives, char letter,
                                                 const std::vector<DiscRecord>& catalogue);

// Writes the explanation of each drive of `findings` that shows
// "Unrecognized CD!" while it holds a disc.
void WriteDiscExplanations(DosDrives& drives, const RunFindings& findings, Console& console);

}  // namespace cord
