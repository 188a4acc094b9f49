// SPDX-License-Identifier: MIT
// What the main menu says about saving: why a quit was refused and the way
// on, the directories cordvane would not find (below the menu, each with a
// one-line summary for the status line), a new board (the status line).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "dos/dos_drives.h"
#include "records/settings.h"

namespace cord {

// The lines after a quit refused because `dos_name` cannot be written where
// it goes (`failure`): the failure's message, its detail, a hint that fits
// the cause (a missing directory, a directory in the file's place, a file or
// directory another user owns or that is read-only) and the way out without
// saving.
std::vector<std::string> RefusedQuitNotice(DosDrives& drives, std::string_view dos_name,
                                           const Failure& failure);

// A warning for each of the ProBoard and text-files directories that leads
// nowhere (cordvane would stop with "Path not found"), and how to go on;
// empty when both exist.
std::vector<std::string> MissingDirectoryWarning(DosDrives& drives, SettingsRecord& settings);

// The status line's summary of a refused quit's or a warning's lines.
std::string QuitSummary(const std::vector<std::string>& notice, bool refused);

// One line naming the directory in which a new board is being set up, when
// the start directory holds no CORDVANE.CFG; empty otherwise.
std::string NewBoardNotice(DosDrives& drives);

// That line for `directory` (code page 437 text): one row of at most 80
// columns, a long path shortened at its start with "...".
std::string NewBoardLine(std::string_view directory);

// The last line of a refused quit: leaving without saving.
constexpr const char* kLeaveWithoutSaving = "To leave without saving: press C, then Ctrl-C.";

}  // namespace cord
