// SPDX-License-Identifier: MIT
// The bytes of a board's files as the editor and the sysop leave them:
// settings, drive table, catalogue, group file and template placeholders,
// made with the programs' own record encoders.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "records/catalogue.h"

namespace cord::test {

// A template placeholder for drive `letter` whose field is `width` wide:
// 01h, the letter, dots, 02h.
std::string Placeholder(char letter, int width);

// "CORDVANE.CFG" naming the text-files, program and ProBoard directories.
std::string SettingsBytes(const std::string& text_dir, const std::string& cv_dir,
                          const std::string& pb_dir);

// "DRIVES.CFG" with the drives of `letters` (upper case) enabled.
std::string DriveTableBytes(const std::string& letters);

// One catalogue entry.
DiscRecord Disc(float group, const std::string& online, const std::string& offline,
                const std::string& name, const std::string& unique);
// "DISCS.DAT" with `discs` first and never-written slots up to `slots`.
std::string CatalogueBytes(const std::vector<DiscRecord>& discs, std::size_t slots = 40);

// `n` group records of "FGROUPS.PB": record k is named "Group k" (blank
// padded), its ProBoard data bytes are k+1 to k+20.
std::string GroupRecords(int n);

}  // namespace cord::test
