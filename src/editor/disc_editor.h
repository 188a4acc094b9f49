// SPDX-License-Identifier: MIT
// The disc entry editor: one of the 40 catalogue slots at a time, with its
// five fields to retype and keys to move to the previous or next slot.
#pragma once

#include "base/console.h"
#include "base/key_source.h"
#include "records/catalogue.h"

namespace cord {

// Runs from slot 1 until R; changes only the slots in memory.
void EditDiscs(Console& console, KeySource& keys, EditorSlots& slots);

}  // namespace cord
