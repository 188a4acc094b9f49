// SPDX-License-Identifier: MIT
// Where a catalogue slot's unique file is found now: the enabled drives
// probed as the updater probes them, said in one line for row 25.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_drives.h"
#include "records/catalogue.h"
#include "records/drive_table.h"

namespace cord {

// What one check asks, copied out of the editor's memory so that it can be
// answered on another thread: the slot shown, every slot's unique file and
// disc name as the updater takes them, and the enabled drives.
struct UniqueFileQuestion {
  int slot = 1;                           // 1 to 40
  std::vector<std::string> unique_files;  // per slot: as probed after "D:", empty for none
  std::vector<std::string> disc_names;    // per slot: cleaned
  std::vector<int> drives;                // enabled drives, 1 = A
  bool slot_used = false;                 // the slot holds a group number or a name
};

// The question for slot `slot` (1 to 40) of `slots`, with the drives that
// `table` enables (a flag not 0, as the updater takes it).
UniqueFileQuestion AskWhereUniqueFileIs(const EditorSlots& slots, int slot,
                                        const DriveTable& table);

// How DOS takes a unique file that is not written as a DOS path: each part
// as DOS cuts it (8.3, upper case), or a note of what no DOS name can hold.
// Empty when `unique` is a DOS path already (parts of at most 8.3, no
// drive letter, no character DOS refuses).
std::string DosFormIfNotDosPath(std::string_view unique);

// The line that answers `question`, at most 80 bytes: on which drive the
// file is (and whose disc that drive counts as, when an earlier slot's file
// is there too), on none, on two or more, or that it is no DOS path. Empty
// for a slot that holds nothing. Only the drives' public lookups are used
// (Probe).
std::string WhereIsUniqueFile(DosDrives& drives, const UniqueFileQuestion& question);

// The answer when it needs no drive: no unique file, no DOS path, no drive
// enabled. Nothing when the drives must be asked.
std::optional<std::string> AnswerWithoutDrives(const UniqueFileQuestion& question);

// The line shown while the drives are asked.
std::string LookingForUniqueFile(const UniqueFileQuestion& question);

}  // namespace cord
