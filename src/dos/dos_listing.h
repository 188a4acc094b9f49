// SPDX-License-Identifier: MIT
// The names DOS shows in one folder of a drive, as its DIR lists them: a host
// folder's listing with the names DOSBox gives it, or a folder of a disc.
//
// A host folder is listed in the host's order (the aliases are numbered in
// it) through the handle of the directory that holds it, as the lookups
// found it; a disc's folder is the one read from its image or device, with
// the disc's volume label. Nothing is written, nothing but a folder opened.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_drives.h"

namespace cord {

// One name of a folder as DOS lists it.
struct DosFolderName {
  std::string shown;  // the name DOS shows (8.3, upper case)
  std::string host;   // the host's own name; on a disc the same as `shown`
  bool folder = false;
};

// What listing a folder came to.
struct DosListing {
  enum Status {
    kListed,      // `names` are the folder's
    kNoDrive,     // the letter has no entry in dosdevices
    kEmptyDrive,  // the drive's root is missing, or its device has no disc
    kUnreadable,  // the folder or the disc cannot be read
    kNotFound,    // no such folder (or no DOS name)
    kNotAFolder,  // the name is a file
  };
  Status status = kNotFound;
  int drive = 0;                     // 1 for A: to 26 for Z:
  std::string folder;                // the folder's absolute DOS form, "D:\SUB"
  std::string reason;                // why, when not listed: "no disc", "Permission denied"
  bool on_disc = false;              // the drive is a CD image or a disc device
  std::string volume_label;          // the disc's label, when it has one
  std::vector<DosFolderName> names;  // in the order DOS lists them
};

// Lists the folder that DOS path `dos_path` names ("D:", "D:\SUB", "SUB",
// "C:"), relative ones from the drive's current directory.
DosListing ListDosFolder(DosDrives& drives, std::string_view dos_path);

}  // namespace cord
