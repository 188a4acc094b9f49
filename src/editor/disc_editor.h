// The disc entry editor: one of the 40 catalogue slots at a time, with its
// five fields to retype and keys to move to the previous or next slot.
#pragma once

#include "common/catalogue.h"
#include "common/console.h"
#include "platform/pc_keys.h"

namespace cord {

// Runs from slot 1 until R; changes only the slots in memory.
void EditDiscs(Console& console, KeySource& keys, EditorSlots& slots);

}  // namespace cord
