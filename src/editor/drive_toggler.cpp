// SPDX-License-Identifier: MIT
#include "editor/drive_toggler.h"

#include "base/drive_letter.h"
#include "base/key_source.h"
#include "editor/drive_letter_list.h"

namespace cord {

namespace {

// Flips drive flags as letters are typed, with WriteList drawing the row once at the start and
// again over itself after each change.
void WriteList(Console& console, const DriveTable& table) {
  console.WriteText("", Ending::kLineEnd);
  console.WriteText(" CD Drives: ", Ending::kNone);
  console.WriteText(DriveLetterList(console, table), Ending::kLineEnd);
}

}  // namespace

void ToggleDrives(Console& console, KeySource& keys, DriveTable& table) {
  // Taken before the first WriteList, which opens with a line end: each redraw has to start from
  // this same point to cover the old row.
  int row = console.CursorRow();
  int column = console.CursorColumn();
  WriteList(console, table);
  console.WriteText("", Ending::kLineEnd);
  console.WriteText("Type Letter to Toggle, ESC when done", Ending::kLineEnd);
  for (;;) {
    // PollKey waits a few milliseconds when nothing is typed, so this loop idles.
    std::string key = PollKey(keys);
    if (key.empty()) continue;
    if (key[0] == '\x1b') return;
    int k = DriveNumber(key[0]);
    // 0 means the key names no drive; the flags in use start at index 1.
    if (k == 0) continue;
    table[k] = table[k] == -1.0f ? 0.0f : -1.0f;
    console.MoveCursor(row, column);
    WriteList(console, table);
  }
}

}  // namespace cord
