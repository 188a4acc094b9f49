// SPDX-License-Identifier: MIT
// A catalogue entry's unique file looked for on a drive by the names DOS
// shows there, folder by folder: found as typed, found under another
// spelling (its alias, its 8.3 cut), or only its folder found.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_drives.h"
#include "records/catalogue.h"

namespace cord {

// The unique file of `entry` as the run probes it: the field's text without
// its trailing blanks, empty when the field is.
std::string UniqueFileOf(const DiscRecord& entry);

// The parts of a DOS path ("\GAMES\SETUP.EXE": GAMES, SETUP.EXE), the
// separators and "." left out.
std::vector<std::string> PathParts(std::string_view dos_path);

// Why `part` (one name of a DOS path) is no name DOS takes as it stands,
// for the sysop: it holds a byte DOS refuses, it is longer than 8.3, it is
// no 8.3 name; empty when it is one.
std::string DosNameProblem(std::string_view part);

// What looking for a unique file on a drive came to.
struct UniqueFileSearch {
  enum Kind {
    kNowhere,     // its folder is not on the drive either
    kFolderOnly,  // its folder is there, the file is not
    kSpelled,     // there, but some part only under another spelling
    kAsTyped,     // there as typed (each part its host name or DOS name)
  };
  Kind kind = kNowhere;
  // The parts found, as DOS shows them ("\GAMES_CO\GALACTIC.EXE"; for
  // kFolderOnly the folder).
  std::string shown;
  // For kFolderOnly: the names the folder holds that come closest to the
  // file (the same extension, the same first letters), closest first.
  std::vector<std::string> closest;
};

// Looks for `unique_file` on drive `letter` through the folders' listings.
UniqueFileSearch SearchUniqueFile(DosDrives& drives, char letter, std::string_view unique_file);

}  // namespace cord
