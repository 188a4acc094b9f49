// SPDX-License-Identifier: MIT
// The checking run's look for catalogue entries that can never name their
// disc as meant: no unique file, one that is no DOS path or was cut by its
// field, one two entries share, one on the discs of two drives at once.
#pragma once

#include <string>
#include <vector>

#include "base/console.h"
#include "dos/dos_drives.h"
#include "records/catalogue.h"
#include "updater/update_run.h"

namespace cord {

// The catalogue of the board in the start directory, as a run reads it;
// nothing when the settings or the catalogue cannot be read (the run
// reports that).
std::optional<std::vector<DiscRecord>> ReadBoardCatalogue(DosDrives& drives);

// One line for each mistake in `catalogue`, naming the entry and the fix: an
// entry with a group above 0 and no unique file; a unique file that is no
// DOS path (with the name DOS shows for it where its disc is in a drive of
// `findings` now); one of 40 characters, the whole field; two entries with
// the same unique file; a unique file on the discs of two drives at once.
std::vector<std::string> LintCatalogue(DosDrives& drives, const std::vector<DiscRecord>& catalogue,
                                       const RunFindings& findings);

// Writes the lines of LintCatalogue for the board's catalogue; returns how
// many.
int WriteCatalogueLints(DosDrives& drives, const RunFindings& findings, Console& console);

}  // namespace cord
