// SPDX-License-Identifier: MIT
#include "base/console.h"

#include <gtest/gtest.h>

#include "base/failure.h"
#include "kit/recording_view.h"

namespace cord {
namespace {

using test::RecordingView;

// Drives a Console through writes, cursor moves, colours and clears, then reads back cells, whole
// rows and the logical position. Rows and columns count from 1, and column 81 means a full row
// whose move to the next row is still pending. Each test builds its own Console, and those that
// watch the stream attach a RecordingView before the first write so that it misses nothing.
// Trimmed drops the trailing blanks of a row; for an all-blank row find_last_not_of gives npos,
// npos + 1 wraps to 0, and the result is empty.
std::string Trimmed(const Console& console, int row) {
  std::string text = console.RowText(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

TEST(ConsoleTest, EightyCharactersAndALineEndLeaveNoEmptyRow) {
  Console console;
  console.WriteText(std::string(80, 'x'), Ending::kNone);
  EXPECT_EQ(console.column(), 81);  // row-full state
  EXPECT_EQ(console.CursorRow(), 2);
  EXPECT_EQ(console.CursorColumn(), 1);
  // The line end uses up the pending move of the full row, so the position goes from row 1 to row
  // 2 and not to row 3.
  console.WriteText("", Ending::kLineEnd);
  EXPECT_EQ(console.row(), 2);
  EXPECT_EQ(console.column(), 1);
}

TEST(ConsoleTest, ItemThatDoesNotFitStartsOnANewRow) {
  Console console;
  console.MoveCursor(1, 60);
  // Thirty characters from column 60 would end at column 89, so the whole item moves to row 2 and
  // leaves row 1 blank.
  console.WriteText(std::string(30, 'a'), Ending::kNone);
  EXPECT_EQ(console.row(), 2);
  EXPECT_EQ(console.column(), 31);
  EXPECT_EQ(Trimmed(console, 1), "");

  console.MoveCursor(3, 60);
  // Twenty-one characters from column 60 end exactly at column 80, so the item stays on its row.
  console.WriteText(std::string(21, 'b'), Ending::kNone);
  EXPECT_EQ(console.row(), 3);
  EXPECT_EQ(console.column(), 81);
}

TEST(ConsoleTest, LongItemContinuesOnTheNextRow) {
  Console console;
  // An item longer than a row cannot be kept whole by moving it, so it splits into 80 and 20.
  console.WriteText(std::string(100, 'z'), Ending::kNone);
  EXPECT_EQ(console.RowText(1), std::string(80, 'z'));
  EXPECT_EQ(Trimmed(console, 2), std::string(20, 'z'));
}

TEST(ConsoleTest, LineEndOnRow24Or25ScrollsRowsOneTo24Only) {
  for (int start_row : {24, 25}) {
    Console console;
    console.MoveCursor(1, 1);
    console.WriteText("first", Ending::kNone);
    console.MoveCursor(2, 1);
    console.WriteText("second", Ending::kNone);
    console.MoveCursor(25, 1);
    console.WriteText("bottom", Ending::kNone);
    console.MoveCursor(start_row, 1);
    if (start_row == 24) console.WriteText("last", Ending::kNone);
    console.LineEnd();
    EXPECT_EQ(Trimmed(console, 1), "second") << start_row;
    EXPECT_EQ(Trimmed(console, 24), "") << start_row;
    EXPECT_EQ(console.row(), 24);
    EXPECT_EQ(console.column(), 1);
    if (start_row == 24) {
      EXPECT_EQ(Trimmed(console, 23), "last");
      EXPECT_EQ(Trimmed(console, 25), "bottom");
    }
  }
}

TEST(ConsoleTest, NextZoneAlignsToColumnsOf14) {
  Console console;
  // The number prints as " 52 ", the next zone starts at column 15, and the sign blank of the 0
  // puts its digit in column 16.
  console.WriteInteger(52, Ending::kNextZone);
  console.WriteInteger(0, Ending::kLineEnd);
  EXPECT_EQ(Trimmed(console, 1), " 52            0");
  EXPECT_EQ(console.cell(1, 16).ch, '0');

  // Too little room for another zone: a line end instead.
  Console late;
  late.MoveCursor(1, 70);
  // The x leaves the column at 71, with 10 columns left where a zone needs 14.
  late.WriteText("x", Ending::kNextZone);
  EXPECT_EQ(late.row(), 2);
  EXPECT_EQ(late.column(), 1);
}

TEST(ConsoleTest, ActingControlCodes) {
  RecordingView view;
  Console console;
  console.SetView(&view);
  // After "ab" the tab moves from column 3 to column 9.
  console.WriteText("ab\tc", Ending::kNone);
  EXPECT_EQ(console.cell(1, 9).ch, 'c');
  console.WriteText(std::string("\x07", 1), Ending::kNone);
  EXPECT_EQ(view.beeps, 1);
  // Carriage return and line feed each start a new row here, so y and z land on rows 2 and 3.
  console.WriteText("x\ry\nz", Ending::kNone);
  EXPECT_EQ(Trimmed(console, 2), "y");
  EXPECT_EQ(Trimmed(console, 3), "z");
  console.WriteText(
      "\x0b"
      "H",
      Ending::kNone);  // home
  EXPECT_EQ(console.cell(1, 1).ch, 'H');
  // H left the cursor at (1, 2); down and right bring it to (2, 3).
  console.WriteText("\x1f\x1cQ", Ending::kNone);  // down, right
  EXPECT_EQ(console.cell(2, 3).ch, 'Q');
  // Codes that do not act are shown as glyphs.
  console.WriteText("\x01\x1b\xe0", Ending::kNone);
  EXPECT_EQ(console.cell(2, 4).ch, 0x01);
  EXPECT_EQ(console.cell(2, 6).ch, 0xe0);
  console.WriteText("\x0c", Ending::kNone);
  EXPECT_EQ(Trimmed(console, 1), "");
  EXPECT_EQ(console.row(), 1);
}

TEST(ConsoleTest, ColoursApplyToTextAndClearing) {
  Console console;
  console.SetColour(15, 0);
  console.ClearScreen();
  EXPECT_EQ(console.cell(25, 80).attr, 0x0f);
  console.WriteText("A", Ending::kNone);
  EXPECT_EQ(console.cell(1, 1).attr, 0x0f);
  // 20 is 16 + 4: the 16 becomes the blink bit 0x80 and the 4 stays as the foreground, giving 0x94
  // with the background.
  console.SetColour(20, 9);  // blinking red on blue (background 9 shows as 1)
  console.WriteText("B", Ending::kNone);
  EXPECT_EQ(console.cell(1, 2).attr, 0x80 | 0x10 | 0x04);
}

TEST(ConsoleTest, OutOfRangeArgumentsAreIllegalFunctionCall) {
  Console console;
  auto fails_with_5 = [](auto&& call) {
    try {
      call();
    } catch (const Failure& failure) {
      return failure.number() == 5;
    }
    // Reached when the call throws nothing, so a missing failure also fails the expectation.
    return false;
  };
  EXPECT_TRUE(fails_with_5([&] { console.SetColour(32, 0); }));
  EXPECT_TRUE(fails_with_5([&] { console.SetColour(0, 16); }));
  EXPECT_TRUE(fails_with_5([&] { console.MoveCursor(0, 1); }));
  EXPECT_TRUE(fails_with_5([&] { console.MoveCursor(1, 81); }));
  // While the legend is on, row 25 is closed to the cursor; switching it off opens the row again.
  console.SetLegend(true);
  EXPECT_TRUE(fails_with_5([&] { console.MoveCursor(25, 1); }));
  console.SetLegend(false);
  console.MoveCursor(25, 1);
  EXPECT_EQ(console.row(), 25);
}

TEST(ConsoleTest, RowFullOnRowTenReportsNextRow) {
  Console console;
  console.MoveCursor(10, 1);
  console.WriteText(std::string(80, '-'), Ending::kNone);
  EXPECT_EQ(console.CursorRow(), 11);
  EXPECT_EQ(console.CursorColumn(), 1);
  console.MoveCursor(24, 1);
  console.WriteText(std::string(80, '-'), Ending::kNone);
  // A full row 24 reports row 24 and not 25.
  EXPECT_EQ(console.CursorRow(), 24);
}

TEST(ConsoleTest, LegendShowsKeyNumbersOnRow25) {
  Console console;
  console.SetLegend(true);
  std::string row = console.RowText(25);
  EXPECT_EQ(row[0], '1');
  // Each key has 8 columns, so key 10 starts at index 72.
  EXPECT_EQ(row[8], '2');
  EXPECT_EQ(row.substr(72, 2), "10");
  console.ClearScreen();
  EXPECT_EQ(console.RowText(25), row);
  console.SetLegend(false);
  EXPECT_EQ(console.RowText(25), std::string(80, ' '));
}

// The status line keeps row 25 through what rows 1 to 24 do: writing,
// scrolling, a clear; the legend takes the row while it is on and gives it
// back; the cursor never moves for it.
TEST(ConsoleTest, StatusLineKeepsRow25ApartFromTheScrollingRows) {
  Console console;
  console.SetColour(15, 1);
  console.WriteText("top", Ending::kLineEnd);
  console.SetStatusLine("Found in drive D:");
  EXPECT_EQ(console.row(), 2);
  EXPECT_EQ(console.column(), 1);
  EXPECT_EQ(Trimmed(console, 25), "Found in drive D:");
  EXPECT_EQ(console.cell(25, 1).attr, 0x07);   // grey on black, whatever the colours
  EXPECT_EQ(console.cell(25, 80).attr, 0x07);  // the whole row
  for (int i = 0; i < 30; ++i) console.WriteText("line " + std::to_string(i), Ending::kLineEnd);
  EXPECT_EQ(Trimmed(console, 23), "line 29");
  EXPECT_EQ(Trimmed(console, 24), "");
  EXPECT_EQ(Trimmed(console, 25), "Found in drive D:");
  console.ClearScreen();
  EXPECT_EQ(Trimmed(console, 1), "");
  EXPECT_EQ(Trimmed(console, 25), "Found in drive D:");
  console.SetLegend(true);
  EXPECT_EQ(console.RowText(25).substr(0, 9), "1       2");
  console.SetStatusLine("Not in any drive now (D:)");  // kept for later
  EXPECT_EQ(console.RowText(25).substr(0, 9), "1       2");
  console.SetLegend(false);
  EXPECT_EQ(Trimmed(console, 25), "Not in any drive now (D:)");
  console.SetStatusLine(std::string(90, 'x'));
  EXPECT_EQ(console.RowText(25), std::string(80, 'x'));
  console.SetStatusLine("");
  EXPECT_EQ(console.RowText(25), std::string(80, ' '));
  EXPECT_EQ(console.cell(25, 1).attr, 0x1f);  // blanked in the current colours, as a clear does
  EXPECT_EQ(console.row(), 1);
}

TEST(ConsoleTest, StreamSeesTextAndLineEndsInOrder) {
  RecordingView view;
  Console console;
  console.SetView(&view);
  console.WriteText("one", Ending::kLineEnd);
  console.WriteNumber(2.5f, Ending::kLineEnd);
  EXPECT_EQ(view.text, "one\n 2.5 \n");
}

}  // namespace
}  // namespace cord
