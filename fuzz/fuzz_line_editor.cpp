// SPDX-License-Identifier: MIT
// Fuzzes the line editor with arbitrary key sequences: lines stay within
// their length, the cursor on the screen, and a line entered from the top left
// corner is exactly what the screen shows when Enter is pressed.
//
// Input: one byte choosing the start (odd: a cleared screen and the top left
// corner for every line; even: the next two bytes give row and column), then
// keys: a byte is a character, 00h and a byte an extended key with that scan
// code, 00h 00h Ctrl-Break.
#include <cstdint>
#include <optional>
#include <string>

#include "base/console.h"
#include "base/key_source.h"
#include "base/program_end.h"
#include "editor/line_entry.h"
#include "fuzz_support.h"
#include "kit/script_keys.h"

using namespace cord;

namespace {

// Cells the longest line and the cursor after it can reach from the corner.
constexpr int kCellsChecked = 4 * Console::kColumns;

// The keys of the input, in order (at their end the program is ended), with
// the first four rows of the screen kept as each Enter is pressed.
class FuzzKeys {
 public:
  FuzzKeys(const Console& console, const uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      if (data[i] != 0) {
        keys_.Press(KeyPress::Char(data[i]));
      } else if (i + 1 < size) {
        ++i;
        keys_.Press(data[i] == 0 ? KeyPress::Break() : KeyPress::Extended(data[i]));
      }
    }
    keys_.before_key = [this, &console] {
      if (keys_.upcoming() != KeyPress::Char('\r')) return;
      screen_.clear();
      for (int i = 0; i < kCellsChecked; ++i) {
        screen_ += static_cast<char>(
            console.cell(i / Console::kColumns + 1, i % Console::kColumns + 1).ch);
      }
    };
  }
  FuzzKeys(const FuzzKeys&) = delete;
  FuzzKeys& operator=(const FuzzKeys&) = delete;

  KeySource& source() { return keys_; }
  // The first four rows as the last Enter found them, row by row.
  const std::string& screen_at_enter() const { return screen_; }

 private:
  test::ScriptKeys keys_;
  std::string screen_;
};

// The cursor is on a scrolling row (column 81: the row is full).
void CheckCursor(const Console& console) {
  FUZZ_CHECK(console.row() >= 1 && console.row() <= Console::kScrollRows);
  FUZZ_CHECK(console.column() >= 1 && console.column() <= Console::kColumns + 1);
}

}  // namespace

// One input, checked; libFuzzer saves it when a check stops the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const bool from_corner = (data[0] & 1) != 0;
  Console console;
  if (!from_corner)
    console.MoveCursor(1 + data[1] % Console::kScrollRows, 1 + data[2] % Console::kColumns);
  FuzzKeys keys(console, data + 3, size - 3);
  try {
    for (;;) {
      if (from_corner) console.ClearScreen();
      std::string line = EditLine(console, keys.source());
      FUZZ_CHECK(line.size() <= kMaxLineLength);
      CheckCursor(console);
      if (from_corner) {
        // The line, then blanks where longer lines stood before.
        const std::string& shown = keys.screen_at_enter();
        FUZZ_CHECK(shown.compare(0, line.size(), line) == 0);
        FUZZ_CHECK(shown.find_first_not_of(' ', line.size()) == std::string::npos);
      }
    }
  } catch (const Terminated&) {
  } catch (const BreakRequested&) {
    CheckCursor(console);
    bool shown = false;
    for (int row = 1; row <= Console::kScrollRows; ++row) {
      std::string text =
          console.RowText(row) + (row < Console::kScrollRows ? console.RowText(row + 1) : "");
      if (text.find("*Break*") != std::string::npos) shown = true;
    }
    FUZZ_CHECK(shown);
  }
  return 0;
}
