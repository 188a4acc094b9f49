// SPDX-License-Identifier: MIT
// The row of drive letters A to Z that the main menu and the toggler show,
// each letter bright white when its drive is enabled and grey when not.
#pragma once

#include <string>

#include "base/console.h"
#include "records/drive_table.h"

namespace cord {

// Writes the 26 letters side by side, setting the colour before each; the
// colour of Z stays in force afterwards. Returns the empty text, which the
// callers write with a line end.
std::string DriveLetterList(Console& console, const DriveTable& table);

}  // namespace cord
