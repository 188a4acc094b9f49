// SPDX-License-Identifier: MIT
#include "base/console.h"

#include "base/failure.h"
#include "base/number_text.h"

namespace cord {
namespace {

constexpr int kRows = Console::kRows;
constexpr int kColumns = Console::kColumns;
using Screen = Cell[kRows][kColumns];

// Row `row` (from 1) blank in colour attribute `attr`.
void BlankRow(Screen& cells, int row, uint8_t attr) {
  for (Cell& c : cells[row - 1]) c = Cell{' ', attr};
}

// The function-key legend on row 25.
void DrawLegend(Screen& cells, uint8_t attr) {
  BlankRow(cells, kRows, attr);
  for (int key = 1; key <= 10; ++key) {
    std::string label = std::to_string(key);
    int column = (key - 1) * 8 + 1;
    for (std::size_t i = 0; i < label.size(); ++i) {
      cells[kRows - 1][column - 1 + static_cast<int>(i)] =
          Cell{static_cast<uint8_t>(label[i]), attr};
    }
  }
}

// Row 25 as the legend or the status line has it.
void DrawLastRow(Screen& cells, uint8_t attr, bool legend, const std::string& status) {
  if (legend) {
    DrawLegend(cells, attr);
    return;
  }
  BlankRow(cells, kRows, attr);
  if (status.empty()) return;
  constexpr uint8_t kGreyOnBlack = 0x07;
  for (int column = 1; column <= kColumns; ++column) {
    const std::size_t i = static_cast<std::size_t>(column - 1);
    const uint8_t ch = i < status.size() ? static_cast<uint8_t>(status[i]) : ' ';
    cells[kRows - 1][column - 1] = Cell{ch, kGreyOnBlack};
  }
}

// The scrolling rows up by one, the last of them blank.
void ScrollUp(Screen& cells, uint8_t attr) {
  for (int row = 1; row < Console::kScrollRows; ++row) {
    for (int col = 0; col < kColumns; ++col) cells[row - 1][col] = cells[row][col];
  }
  BlankRow(cells, Console::kScrollRows, attr);
}

}  // namespace

// Keeps a grid of character cells with a cursor and a current attribute, and reports changes to an
// optional view. Text goes through WriteItem or WriteWholeLine down to PutCell, which stores one
// cell and leaves wrapping to LineEnd, which in turn scrolls when needed. Rows and columns count
// from 1 while the array counts from 0, hence the subtractions. The view hears of characters and
// line ends as they happen, and gets Refresh once the whole operation is done.
Console::Console() {
  for (auto& row : cells_) {
    for (Cell& c : row) c = Cell{' ', attr_};
  }
}

void Console::ClearScreen() {
  for (int row = 1; row <= kRows; ++row) BlankRow(cells_, row, attr_);
  DrawLastRow(cells_, attr_, legend_, status_);
  row_ = 1;
  column_ = 1;
  if (view_ != nullptr) view_->Cleared();
  Refresh();
}

void Console::LineEnd() {
  if (row_ >= kScrollRows) {
    ScrollUp(cells_, attr_);
    row_ = kScrollRows;
  } else {
    ++row_;
  }
  column_ = 1;
  if (view_ == nullptr) return;
  if (whole_line_) {
    view_->Wrapped();
  } else {
    view_->LineEnded();
  }
}

void Console::PutCell(uint8_t c) {
  // The wrap is deferred: a character in column 80 leaves column_ at 81, and only the next one
  // ends the line. Filling row 24 therefore does not scroll by itself.
  if (column_ > kColumns) LineEnd();
  cells_[row_ - 1][column_ - 1] = Cell{c, attr_};
  ++column_;
  if (view_ != nullptr) view_->ShownIn(c, attr_);
}

void Console::WriteGlyph(uint8_t c) { PutCell(c); }

void Console::WriteChar(uint8_t c) {
  switch (c) {
    case 7: Beep(); return;
    case 9:
      // Blanks up to the next column 8k+1, at least one.
      do {
        // From column 1 this stops at 9; from column 80 it writes one blank and stops at 81,
        // without wrapping.
        PutCell(' ');
      } while (column_ <= kColumns && (column_ - 1) % 8 != 0);
      return;
    case 10:
    case 13: LineEnd(); return;
    case 11:
      row_ = 1;
      column_ = 1;
      return;
    case 12: ClearScreen(); return;
    case 28:  // right
      if (column_ < kColumns) {
        ++column_;
      } else if (row_ < kScrollRows) {
        ++row_;
        column_ = 1;
      }
      return;
    case 29:  // left
      // The row-full state counts as column 80, so moving left from 81 lands on 79.
      if (column_ > kColumns) column_ = kColumns;
      if (column_ > 1) {
        --column_;
      } else if (row_ > 1) {
        --row_;
        column_ = kColumns;
      }
      return;
    case 30:  // up
      if (column_ > kColumns) column_ = kColumns;
      if (row_ > 1) --row_;
      return;
    case 31:  // down
      if (column_ > kColumns) column_ = kColumns;
      if (row_ < kScrollRows) ++row_;
      return;
    default: PutCell(c);
  }
}

void Console::WriteItem(std::string_view text, Ending ending) {
  int length = static_cast<int>(text.size());
  // At column 72 nine cells remain, so a ten-byte item moves to a new row. At column 1 no break
  // would help, and longer text wraps in PutCell.
  if (length > 0 && column_ != 1 && length > kColumns + 1 - column_) LineEnd();
  for (char c : text) WriteChar(static_cast<uint8_t>(c));
  switch (ending) {
    case Ending::kNone: break;
    case Ending::kLineEnd: LineEnd(); break;
    case Ending::kNextZone: {
      int k = 14 - (column_ - 1) % 14;
      // Another full zone must fit after the blanks: column 53 advances 4 to 57, but from 57 the
      // 28 cells needed exceed the 24 left, so the line ends.
      if (k + 14 <= kColumns + 1 - column_) {
        for (int i = 0; i < k; ++i) PutCell(' ');
      } else if (column_ != 1) {
        LineEnd();
      }
      break;
    }
  }
  Refresh();
}

void Console::WriteText(std::string_view text, Ending ending) { WriteItem(text, ending); }

void Console::WriteWholeLine(std::string_view text) {
  if (!text.empty() && column_ != 1 && static_cast<int>(text.size()) > kColumns + 1 - column_)
    LineEnd();
  // Set only around the characters, so the line ends before and after the text reach the view as
  // LineEnded, not Wrapped.
  whole_line_ = true;
  for (char c : text) PutCell(static_cast<uint8_t>(c));
  whole_line_ = false;
  LineEnd();
  Refresh();
}

void Console::WriteNumber(float value, Ending ending) {
  WriteItem(NumberText(value) + " ", ending);
}

void Console::WriteInteger(long value, Ending ending) {
  WriteItem(IntegerText(value) + " ", ending);
}

void Console::SetColour(int foreground, int background) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
    Fail(kIllegalFunctionCall);
  }
  int blink = foreground >= 16 ? 0x80 : 0;
  // Foreground 20 on background 1 gives 0x80 | 0x10 | 0x04 = 0x94; background 9 gives the same, as
  // its bit 3 is dropped.
  attr_ = static_cast<uint8_t>(blink | ((background & 7) << 4) | (foreground & 15));
}

int Console::CursorRow() const {
  if (column_ > kColumns) return row_ < kScrollRows ? row_ + 1 : kScrollRows;
  return row_;
}

int Console::CursorColumn() const { return column_ > kColumns ? 1 : column_; }

void Console::MoveCursor(int row, int column) {
  int last_row = legend_ ? kScrollRows : kRows;
  if (row < 1 || row > last_row || column < 1 || column > kColumns) Fail(kIllegalFunctionCall);
  row_ = row;
  column_ = column;
  Refresh();
}

void Console::SetLegend(bool on) {
  legend_ = on;
  DrawLastRow(cells_, attr_, legend_, status_);
  Refresh();
}

void Console::SetStatusLine(std::string_view text) {
  text = text.substr(0, kColumns);
  if (text == status_) return;
  status_.assign(text);
  if (!legend_) DrawLastRow(cells_, attr_, legend_, status_);
  if (view_ != nullptr) view_->StatusShown(status_);
  Refresh();
}

void Console::SetCursorShape(CursorShape shape) {
  shape_ = shape;
  Refresh();
}

void Console::Beep() {
  if (view_ != nullptr) view_->Beeped();
}

void Console::Refresh() {
  if (view_ != nullptr) view_->Refresh(*this);
}

std::string Console::RowText(int row) const {
  std::string text;
  for (const Cell& c : cells_[row - 1]) text += static_cast<char>(c.ch);
  return text;
}

}  // namespace cord
