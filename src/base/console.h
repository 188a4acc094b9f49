// SPDX-License-Identifier: MIT
// The PC text console as a model: 25 rows of 80 cells, current colours and a
// cursor, written item by item; views mirror it on a terminal or a stream.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cord {

class Console;

// What follows an item written with WriteText or WriteNumber.
enum class Ending { kNone, kLineEnd, kNextZone };

// Cursor shapes: hidden, except an underline (overtype) or a lower half block
// (insert) while a line entry waits for a key.
enum class CursorShape { kHidden, kUnderline, kHalfBlock };

// One character cell: a code page 437 byte and its colour attribute
// (bits 0-3 foreground, 4-6 background, 7 blinking).
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

// The PC's 16 text colours by their numbers, as SetColour takes them
// (a foreground 16 higher blinks; backgrounds use the first 8).
namespace colour {
constexpr int kBlack = 0;
constexpr int kBlue = 1;
constexpr int kGreen = 2;
constexpr int kCyan = 3;
constexpr int kRed = 4;
constexpr int kMagenta = 5;
constexpr int kBrown = 6;
constexpr int kGrey = 7;
constexpr int kDarkGrey = 8;
constexpr int kBrightBlue = 9;
constexpr int kBrightGreen = 10;
constexpr int kBrightCyan = 11;
constexpr int kBrightRed = 12;
constexpr int kBrightMagenta = 13;
constexpr int kYellow = 14;
constexpr int kBrightWhite = 15;
}  // namespace colour

// Something that shows the console: told of every character written, line
// end, clear and beep, in order, and asked to mirror the model after each
// operation. Every hook does nothing unless a view needs it.
class ConsoleView {
 public:
  virtual ~ConsoleView() = default;
  // A character was shown at the cursor by writing (not by clearing or scrolling).
  virtual void Shown(uint8_t /*ch*/) {}
  // The same with the colours it was written in (`attribute`, as a cell holds
  // them); a view without colours that still marks some overrides this.
  virtual void ShownIn(uint8_t ch, uint8_t /*attribute*/) { Shown(ch); }
  // A line end was written (a code 10 or 13, an ending, or a wrap to a new row).
  virtual void LineEnded() {}
  // A row filled to column 80 went on to the next row inside one whole line
  // (WriteWholeLine): on the screen a line end like any other, while a
  // stream that is not bound to 80 columns keeps the line in one piece.
  virtual void Wrapped() { LineEnded(); }
  virtual void Cleared() {}
  virtual void Beeped() {}
  // The status line on row 25 became `text` (code page 437, at most 80 bytes;
  // empty when it was taken away).
  virtual void StatusShown(std::string_view /*text*/) {}
  // An operation has finished: a full-screen view draws the model now.
  virtual void Refresh(const Console& /*console*/) {}
};

class Console {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  // Rows that scroll when a line end is written on the last of them.
  static constexpr int kScrollRows = 24;

  // Blank screen in grey on black, cursor hidden at row 1, column 1, legend
  // off, no status line.
  Console();

  // The view that mirrors this console; nullptr for none. Not owned.
  void SetView(ConsoleView* view) { view_ = view; }

  // All 25 rows blank in the current colours (row 25 shows the legend when it
  // is on, else the status line if there is one); cursor to row 1, column 1.
  void ClearScreen();

  // Writes `text` as one item: an item that does not fit on the rest of the row
  // starts on a new row; acting control codes act. Then the ending.
  void WriteText(std::string_view text, Ending ending);

  // Writes `text` as one item with a line end, every byte shown as its glyph
  // (no code acts, so host text cannot move the cursor or clear the screen).
  // The rows it wraps onto are one line for the view: the programs' own
  // messages and failure details, which a stream shows whole.
  void WriteWholeLine(std::string_view text);

  // Writes NumberText(value) and one blank as one item, then the ending.
  void WriteNumber(float value, Ending ending);

  // Writes a whole number held as an integer (failure numbers): sign, digits, blank.
  void WriteInteger(long value, Ending ending);

  // Current colours become foreground (16-31: blinking) on background (lower 3
  // bits shown). Failure 5 for a foreground outside 0-31 or background outside 0-15.
  void SetColour(int foreground, int background);

  // The row where the next character goes (the next row in the row-full state,
  // row 24 staying 24) and its column (1 in the row-full state).
  int CursorRow() const;
  int CursorColumn() const;

  // Moves the cursor; row 1-24 (25 while the legend is off), column 1-80;
  // failure 5 otherwise. Nothing is written.
  void MoveCursor(int row, int column);

  // Switches the function-key legend on row 25 on or off; off blanks row 25 in
  // the current colours and shows the status line again, if there is one.
  void SetLegend(bool on);
  bool legend() const { return legend_; }

  // The status line: what a program says beyond the PC console's own screens,
  // kept on row 25 apart from rows 1 to 24. `text` (cut to 80 bytes, every
  // byte a glyph) is drawn there grey on black, the rest of the row blank;
  // the empty text blanks the row. The cursor does not move and nothing
  // scrolls; while the legend is on it keeps row 25 and the status line
  // shows when the legend goes off. A clear keeps it.
  void SetStatusLine(std::string_view text);
  const std::string& status_line() const { return status_; }

  void SetCursorShape(CursorShape shape);
  CursorShape cursor_shape() const { return shape_; }

  // One character as the console writes it: a row-full cursor first ends the line, the
  // acting codes (7, 9, 10, 11, 12, 13, 28-31) act, all others are shown.
  void WriteChar(uint8_t c);

  // One character shown as its glyph whatever its code (line entry shows
  // control characters that way); wraps and scrolls like WriteChar.
  void WriteGlyph(uint8_t c);

  // A line end: column 1 of the next row; on row 24 or 25 the scrolling rows
  // move up and the cursor goes to column 1 of row 24.
  void LineEnd();

  // The console's beep.
  void Beep();

  // Tells the view that an operation has finished.
  void Refresh();

  // The model, for views and tests. Rows and columns count from 1.
  const Cell& cell(int row, int column) const { return cells_[row - 1][column - 1]; }
  // The 80 character bytes of a row.
  std::string RowText(int row) const;
  // The raw cursor: column 81 is the row-full state.
  int row() const { return row_; }
  int column() const { return column_; }
  // The current colour attribute.
  uint8_t attribute() const { return attr_; }

 private:
  void WriteItem(std::string_view text, Ending ending);
  void PutCell(uint8_t c);

  Cell cells_[kRows][kColumns];
  int row_ = 1;
  int column_ = 1;
  uint8_t attr_ = 0x07;
  bool legend_ = false;
  std::string status_;       // the status line, empty for none
  bool whole_line_ = false;  // writing a whole line: wraps are no line ends for the view
  CursorShape shape_ = CursorShape::kHidden;
  ConsoleView* view_ = nullptr;
};

}  // namespace cord
