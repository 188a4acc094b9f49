// SPDX-License-Identifier: MIT
// The disc entry editor: one of the 40 catalogue slots at a time, with its
// five fields to retype and keys to move to the previous or next slot.
#pragma once

#include <functional>
#include <string>

#include "base/console.h"
#include "base/key_source.h"
#include "editor/live_check.h"
#include "editor/unique_file_check.h"
#include "records/catalogue.h"
#include "records/drive_table.h"

namespace cord {

// How the disc editor finds out where a unique file is: `answer` is run on
// `check`'s worker, never on the thread that takes the keys.
struct UniqueFileLookup {
  LiveCheck& check;
  std::function<std::string(const UniqueFileQuestion&)> answer;
};

// Runs from slot 1 until R; changes only the slots in memory. Each slot
// shown, and each unique file typed, is looked for on the drives `table`
// enables, the answer on the status line; keys are taken while it is sought.
void EditDiscs(Console& console, KeySource& keys, EditorSlots& slots, const DriveTable& table,
               UniqueFileLookup lookup);

}  // namespace cord
