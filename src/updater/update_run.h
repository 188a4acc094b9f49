// SPDX-License-Identifier: MIT
// One run of the status updater: from the start-up checks through the
// screens to the rewritten group file, in its fixed order of steps.
#pragma once

#include <string>
#include <vector>

#include "base/console.h"
#include "dos/dos_drives.h"

namespace cord {

// The lines written when an input file is missing or the directories clash.
constexpr const char* kNoSettings =
    "ERROR: CORDVANE.CFG not found in current directory! Run CORDCFG!";
constexpr const char* kNoDriveTable =
    "ERROR: DRIVES.CFG not found in current directory! Run CORDCFG!";
constexpr const char* kNoCatalogue =
    "ERROR: DISCS.DAT not found in the Cordvane directory! Run CORDCFG!";
constexpr const char* kSameDirectories =
    "ERROR: Textfiles directory is the Cordvane directory! Run CORDCFG!";

// What a checking run found, for the sysop setting a board up.
struct RunFindings {
  // An enabled drive: its letter, its host root (empty when the drive map
  // has no entry for it) and the name its fields would show.
  struct Drive {
    char letter;
    std::string root;
    std::string name;
    std::string kind;  // DriveState::Shown(): directory, CD image, CD device, no disc, broken
  };
  // A group the run would rename: its number and its old and new names, cleaned.
  struct Rename {
    int group;
    std::string old_name;
    std::string new_name;
  };
  std::vector<Drive> drives;
  std::vector<Rename> renames;
  // What the run read that is not as it should be ("CORDVANE.CFG is 100
  // bytes, 240 expected: ..."), a line each.
  std::vector<std::string> notes;
  bool finished = false;  // the run came to its end
};

// Runs the update. Failures and early ends unwind to the caller (RunToEnd),
// leaving the screens and the group file as they were. With `findings` (a
// checking run) the run takes the same steps with outputs that write and
// create nothing (CheckingOutputs): each output a run would write is only
// checked for writing, and what the run found goes to `findings` as it
// goes. An output another run replaced since this one saw it ends the
// commits quietly, with a note. False when the run ended at one of its
// "ERROR: " lines, true when it came to its end. An enabled drive that is
// broken (dos/drive_state.h) reads as an empty one; a run that writes prints
// its line (BrokenDriveLine) and counts it in `broken_drives`, when given.
bool UpdateRun(DosDrives& drives, Console& console, RunFindings* findings = nullptr,
               int* broken_drives = nullptr);

// The report of a checking run: a line per enabled drive ("Drive D:
// (/media/cdrom0) GAMES"), a line per group it would rename ("Group 2:
// "old" -> "new""), and, when it came to its end, that nothing was written.
void WriteFindings(Console& console, const RunFindings& findings);

}  // namespace cord
