// SPDX-License-Identifier: MIT
// The drive table "DRIVES.CFG": which drive letters the updater examines, one
// flag a line in letter order, written by the editor and read by both.
//
// File form: plain text, 26 lines for A to Z, each the NumberText of the flag,
// one blank, CR LF ("-1 " enabled, " 0 " not). Reading is lenient: an item
// ends at a blank, a comma or a CR; a line end is only CR LF; a word or an
// empty line reads as 0; the file ends at its physical end or its first 1Ah;
// lines past the 26th are never read.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "dos/dos_drives.h"
#include "dos/probed_file.h"

namespace cord {

constexpr const char* kDriveTableName = "DRIVES.CFG";

// 26 flags numbered 1 (A) to 26 (Z); 0 means not examined, any other value
// examined. All 0 before the file is read.
struct DriveTable {
  std::array<float, 27> flags{};  // index 0 unused
  float& operator[](int letter) { return flags[static_cast<std::size_t>(letter)]; }
  float operator[](int letter) const { return flags[static_cast<std::size_t>(letter)]; }
};

// Reads flags from the text of a drive table (everything before its first 1Ah)
// into `table`, letter by letter, until the text ends; unread flags keep their
// values. Returns how many flags were read (26 for a whole table). An item
// longer than 32767 bytes whose number is still open there is failure 14.
int ParseDriveTable(std::string_view text, DriveTable& table);

// The 26 lines of the file.
std::string FormatDriveTable(const DriveTable& table);

// Reads "DRIVES.CFG" in the current directory into `table`, as it is parsed
// (memory stays the same for any size of file), and returns how many flags
// were read. The caller has made sure it exists.
int ReadDriveTable(DosDrives& drives, DriveTable& table);
// The same from the file a probe of it kept open.
int ReadDriveTable(ProbedFile&& file, DriveTable& table);

// What to tell of a table that ended after `flags` flags ("DRIVES.CFG ends
// after 3 flags, 26 expected: drives D: to Z: read as not enabled"); empty
// for a whole table.
std::string ShortTableNote(int flags);

// Writes all 26 lines as a whole new "DRIVES.CFG".
void WriteDriveTable(DosDrives& drives, const DriveTable& table);

}  // namespace cord
